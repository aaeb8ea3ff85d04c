// The scripted mode: loading its scripts, its lifecycle and live reload, the
// host hooks on a real game host, players' events and script errors, and the
// toolbox's argument rules.
#include "modes/server/scripted_mode.h"

#include "modes/script/value_codec.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"

#include "server/host/tests/host_fixture.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qor::modes::ModeOption;
using qor::modes::ServerContext;
using qor::modes::script::Hook;
using qor::modes::script::LuauVm;
using qor::modes::script::ModPackage;
using qor::modes::script::ScriptedMode;
using Files = std::map<std::string, std::string>;
using qor::server::GameHost;
using qor::server::test::Bytes;
using qor::server::test::TestClient;

std::shared_ptr<ModPackage> memoryMod(Files files) {
    auto package = std::make_shared<ModPackage>();
    package->manifest.id = "testmod";
    package->manifest.name = "Test mod";
    package->readOverride = [files = std::move(files)](std::string_view path) -> std::optional<std::string> {
        auto it = files.find(std::string(path));
        if (it == files.end())
            return std::nullopt;
        return it->second;
    };
    return package;
}

struct Log {
    std::vector<std::string> lines;
    std::size_t count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

ServerContext contextFor(Log& log, fs::path maps = "/maps") {
    ServerContext context;
    context.mapsFolder = std::move(maps);
    context.seed = 5;
    context.slot = 2;
    context.log = [&log](std::string_view line) { log.lines.emplace_back(line); };
    return context;
}

LuauVm::Limits testLimits(std::uint64_t memory = 16u << 20) {
    LuauVm::Limits limits = qor::modes::script::kModScriptLimits;
    limits.memoryBytes = memory;
    limits.budgetMs = 5000;
    limits.hardBudgetMs = 0;
    return limits;
}

class ScriptedModeTest : public ::testing::Test {
protected:
    Log log;
    std::unique_ptr<ScriptedMode> mode;
    GameHost::Options options;

    void make(Files files, LuauVm::Limits limits = testLimits()) {
        mode = std::make_unique<ScriptedMode>(memoryMod(std::move(files)), contextFor(log), limits);
    }
    std::string configureError(Files files) {
        make(std::move(files));
        try {
            mode->configure(options);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    // A console line as the mode's console takes it, without a game: the
    // reload commands or the console hook; the reply joined by "|".
    std::string console(std::string_view line) {
        std::optional<std::vector<std::string>> reply;
        if (line == "mode reload" || line == "mode reload keep") {
            std::string error;
            reply.emplace(1, mode->impl().protectedReload(line.size() == 16, error) ? "testmod: reloaded" : error);
        } else {
            reply = mode->impl().consoleHook(line);
        }
        if (!reply)
            return "<not taken>";
        std::string out;
        for (const auto& l : *reply)
            out += (out.empty() ? "" : "|") + l;
        return out;
    }
};

// A mode that needs this program's clients tells stock clients where to get
// one: the site when one is set, no address when none is.
TEST_F(ScriptedModeTest, TheStockClientNoticeNamesTheSite) {
    for (const std::string hub : {"hub.example", ""}) {
        auto package = memoryMod({{"server/main.luau", "return {}\n"}});
        auto& m = const_cast<qor::modes::script::ModeManifest&>(package->manifest);
        m.name = "Owned Book";
        m.needsOwnClients = true;
        ServerContext context = contextFor(log);
        context.webHub = hub;
        mode = std::make_unique<ScriptedMode>(package, context, testLimits());
        options = {};
        mode->configure(options);
        ASSERT_TRUE(options.systemClientNotice) << hub;
        EXPECT_EQ(options.systemClientNotice->text,
                  hub.empty() ? "This game is a QoR Core mod (Owned Book). Get the free QoR Core client and join again."
                              : "This game is a QoR Core mod (Owned Book). Get the free QoR Core client from "
                                "hub.example and join again.");
        EXPECT_EQ(options.systemClientNotice->showMs, 15000u);
        EXPECT_EQ(options.systemClientNotice->dropMs, 120000u);
    }
}

TEST_F(ScriptedModeTest, ConfigureGivesTheScriptItsContextAndTakesItsAnswer) {
    auto package = memoryMod({{"server/main.luau", R"(
local mode = {}
function mode.configure(ctx)
    qor.log(`{ctx.options.rounds}:{typeof(ctx.options.rounds)} {tostring(ctx.options.name)} {ctx.options.kind} {ctx.seed} {ctx.slot} {ctx.maxPlayers}`)
    return { map = "Estate", maxPlayers = 7.9 }
end
return mode
)"}});
    auto& m = const_cast<qor::modes::script::ModeManifest&>(package->manifest);
    const auto option = [&](std::string key, std::uint8_t kind, std::int32_t value) {
        ModeOption o;
        o.key = std::move(key);
        o.kind = kind;
        o.defaultValue = value;
        m.options.push_back(std::move(o));
    };
    option("rounds", ModeOption::Number, 5);
    option("name", ModeOption::Text, 0);
    option("kind", ModeOption::Choice, 1);
    ServerContext context = contextFor(log);
    context.options["kind"] = "b";
    mode = std::make_unique<ScriptedMode>(package, context, testLimits());
    options.maxPlayers = 16;
    EXPECT_EQ(mode->configure(options), fs::path("/maps/Estate/Estate.map"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"5:string nil b 5 2 16"}));
    EXPECT_EQ(options.maxPlayers, 7u);
    EXPECT_TRUE(options.onPlayerJoined && options.chatHook && options.onClientReady && options.onPlayerLeft);
    EXPECT_EQ(options.modeMessages.count(0xF8), 1u);
}

TEST_F(ScriptedModeTest, ConfigureResultsAndTheirErrors) {
    const auto withResult = [](const std::string& result) {
        return Files{
            {"server/main.luau", "local mode = {} function mode.configure() return " + result + " end return mode"}};
    };
    for (const auto& [result, players] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"{maxPlayers = 0}", 1}, {"{maxPlayers = 99}", 32}, {"{maxPlayers = 'x'}", 16}, {"5", 16}}) {
        options.maxPlayers = 16;
        EXPECT_EQ(configureError(withResult(result)), "") << result;
        EXPECT_EQ(options.maxPlayers, players) << result;
    }
    EXPECT_EQ(configureError(withResult("{map = 12}")), "");
    EXPECT_EQ(configureError(withResult("{map = 'a/b'}")), "testmod: configure's map is a map's name (\"Estate\")");
    EXPECT_EQ(configureError(withResult("{map = '../x'}")), "testmod: configure's map is a map's name (\"Estate\")");
    EXPECT_EQ(configureError(withResult("{map = 'E', generate = {}}")),
              "testmod: configure gives a map or generate, not both");
    EXPECT_EQ(configureError(withResult("{generate = {}}")),
              "testmod: qor.generate: the mod has no \"mapPrefix\" in its mode.json");
    EXPECT_EQ(configureError({{"server/main.luau",
                               "local mode = {} function mode.configure() error('no') end "
                               "return mode"}}),
              "testmod: configure: server/main.luau:1: no");
    EXPECT_EQ(mode->errors().back(), "configure: server/main.luau:1: no");
}

TEST_F(ScriptedModeTest, LoadFailuresNameTheirScript) {
    EXPECT_EQ(configureError({{"server/main.luau", "local mode = {}\nlocal x = = 1\nreturn mode\n"}})
                  .rfind("testmod: server/main.luau:2: ", 0),
              0u);
    ASSERT_EQ(mode->errors().size(), 1u);
    EXPECT_EQ(mode->errors().back().rfind("server/main.luau:2: ", 0), 0u);
    EXPECT_EQ(configureError({}), "testmod: server/main.luau isn't there (or is over 1 MB)");
    EXPECT_EQ(configureError({{"server/main.luau", "return 5"}}),
              "testmod: server/main.luau must return its mode's table");
}

TEST_F(ScriptedModeTest, TheSizeCapsOfAModFolder) {
    qor::testdata::TempFolder folder("qor-scripted");
    auto package = std::make_shared<ModPackage>();
    package->manifest.id = "big";
    package->folder = folder.path();
    const auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((folder / path).parent_path());
        std::ofstream(folder / path, std::ios::binary) << text;
    };
    const std::string body = "return {}\n";
    write("server/main.luau", "\xEF\xBB\xBF" + body + std::string(1048576 - body.size() - 3, '-'));
    mode = std::make_unique<ScriptedMode>(package, contextFor(log), testLimits(64u << 20));
    EXPECT_NO_THROW(mode->configure(options));
    write("server/main.luau", body + std::string(1048577 - body.size(), ' '));
    mode = std::make_unique<ScriptedMode>(package, contextFor(log), testLimits(64u << 20));
    EXPECT_THROW(mode->configure(options), std::runtime_error);
    EXPECT_EQ(mode->errors().back(), "server/main.luau isn't there (or is over 1 MB)");

    write("server/main.luau", body);
    package->manifest.ui = "ui/main.luau";
    write("ui/main.luau", std::string(262145, ' '));
    mode = std::make_unique<ScriptedMode>(package, contextFor(log), testLimits());
    EXPECT_THROW(mode->configure(options), std::runtime_error);
    EXPECT_EQ(mode->errors().back(), "ui/main.luau isn't there (or is over the UI's 256 KB)");
    write("ui/main.luau", std::string(262144, ' '));
    mode = std::make_unique<ScriptedMode>(package, contextFor(log), testLimits());
    EXPECT_NO_THROW(mode->configure(options));
    EXPECT_EQ(mode->impl().uiText.size(), 262144u);
}

TEST_F(ScriptedModeTest, RequireFindsCachesAndRefusesModules) {
    make({{"server/main.luau", R"(
local mode = {}
function mode.console(line)
    local ok, result = pcall(require, line)
    return ok and tostring(result) or result
end
return mode
)"},
          {"server/a/b.luau", "runs = (runs or 0) + 1 return 'ab' .. runs"},
          {"server/none.luau", "count = (count or 0) + 1"},
          {"server/count.luau", "return tostring(count)"},
          {"server/x.luau", "return require('y')"},
          {"server/y.luau", "return require('x')"},
          {"server/boom.luau", "local = 1"}});
    mode->configure(options);
    EXPECT_EQ(console("a/b"), "ab1");
    EXPECT_EQ(console("a/b"), "ab1");
    EXPECT_EQ(console("none"), "true");
    EXPECT_EQ(console("none"), "true");
    EXPECT_EQ(console("count"), "1");
    EXPECT_EQ(console("x"), "server/y.luau:1: require: x requires itself (a cycle)");
    // The mark is gone after the error: x runs again.
    EXPECT_EQ(console("x"), "server/y.luau:1: require: x requires itself (a cycle)");
    EXPECT_EQ(console("missing"), "require: no server/missing.luau");
    for (const std::string& bad : std::vector<std::string>{"/x", "a.b", "", std::string(65, 'a')})
        EXPECT_NE(console(bad).find("require: a script's name (letters, digits, _ and /)"), std::string::npos) << bad;
    EXPECT_NE(console("boom").find("server/boom.luau:1:"), std::string::npos);
}

TEST_F(ScriptedModeTest, TheToolboxIsReadOnlyAndOwnerFunctionsReachTheScripts) {
    make({{"server/main.luau", R"(
local mode = {}
function mode.console(line)
    if line == "api" then return `{qor.api} {typeof(owner)}` end
    if line == "write" then qor.x = 1 end
    if line == "owner" then return owner.twice(21) end
    if line == "ownerwrite" then owner.y = 1 end
    return nil
end
return mode
)"}});
    EXPECT_THROW(mode->addOwnerFunction("empty", {}), std::invalid_argument);
    mode->configure(options);
    EXPECT_EQ(console("api"), "1 nil");
    EXPECT_NE(console("write").find("readonly"), std::string::npos);
    mode->addOwnerFunction("twice", [](lua_State* L) {
        lua_pushnumber(L, 2 * luaL_checknumber(L, 1));
        return 1;
    });
    EXPECT_EQ(console("mode reload"), "testmod: reloaded");
    EXPECT_EQ(console("owner"), "42");
    EXPECT_NE(console("ownerwrite").find("readonly"), std::string::npos);
}

TEST_F(ScriptedModeTest, ConsoleRepliesByTheHooksResult) {
    make({{"server/main.luau", R"(
local mode = {}
function mode.console(line)
    if line == "mixed" then return {"a", 5, true} end
    if line == "many" then local t = {} for i = 1, 100 do t[i] = "l" .. i end return t end
    if line == "empty" then return {} end
    if line == "frozen" then return table.freeze({"f"}) end
    if line == "number" then return 5 end
    if line == "fail" then error("bad line") end
    return nil
end
return mode
)"}});
    mode->configure(options);
    EXPECT_EQ(console("mixed"), "a|5|");
    auto many = mode->impl().consoleHook("many");
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 64u);
    EXPECT_EQ(many->back(), "l64");
    auto empty = mode->impl().consoleHook("empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(console("frozen"), "f");
    EXPECT_EQ(console("number"), "5");
    EXPECT_EQ(console("nothing"), "<not taken>");
    EXPECT_EQ(console("fail"), "console: server/main.luau:9: bad line");
}

TEST_F(ScriptedModeTest, RulesSurviveReloadsByIndex) {
    Files files{{"server/main.luau", "local mode = {} function mode.double(x) return x * 2 end return mode"}};
    auto package = memoryMod(files);
    mode = std::make_unique<ScriptedMode>(package, contextFor(log), testLimits());
    const int early = mode->addRule("double");
    mode->configure(options);
    EXPECT_EQ(mode->addRule("double"), early);
    const int missing = mode->addRule("nothere");
    double got = 0;
    const auto push = [](lua_State* L) {
        lua_pushnumber(L, 4);
        return 1;
    };
    const auto read = [&](lua_State* L) { got = lua_tonumber(L, -2); };
    const int top = lua_gettop(mode->impl().L());
    EXPECT_TRUE(mode->callRule(early, 2, push, read));
    EXPECT_EQ(got, 8);
    EXPECT_EQ(lua_gettop(mode->impl().L()), top);
    EXPECT_FALSE(mode->callRule(missing, 0));
    EXPECT_FALSE(mode->callRule(99, 0));
    EXPECT_TRUE(mode->callNamed("double", 1, push));
    EXPECT_FALSE(mode->callNamed("nothere", 1));
    EXPECT_TRUE(mode->errors().empty());
    // A push that raises: false, and the error names the rule.
    EXPECT_FALSE(mode->callRule(early, 1, [](lua_State* L) -> int { return luaL_error(L, "push failed"); }));
    EXPECT_NE(mode->errors().back().find("double: "), std::string::npos);
    EXPECT_EQ(lua_gettop(mode->impl().L()), top);
}

// On a real game host and world.
class ScriptedModeHost : public qor::server::test::HostTest {
protected:
    Log log;
    std::unique_ptr<ScriptedMode> mode;
    std::int64_t clockNs = 1000000000;
    // Installs what another part of the program put into the options first.
    std::function<void(GameHost::Options&)> before;
    static ScriptedModeHost* current;

    void begin(Files files, LuauVm::Limits limits = testLimits(), bool clientKeys = false) {
        auto package = memoryMod(std::move(files));
        const_cast<qor::modes::script::ModeManifest&>(package->manifest).clientKeys = clientKeys;
        begin(package, limits);
    }
    void begin(std::shared_ptr<ModPackage> package, LuauVm::Limits limits = testLimits()) {
        mode = std::make_unique<ScriptedMode>(package, contextFor(log, folder.path()), limits);
        current = this;
        mode->impl().clock = [] { return current->clockNs; };
        GameHost::Options o = baseOptions();
        if (before)
            before(o);
        mode->configure(o);
        start(std::move(o));
        mode->start(*host);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            turn();
            mode->tick(*host, now);
        }
    }
    std::string console(std::string_view line) {
        auto reply = mode->console(*host, line);
        if (!reply)
            return "<not taken>";
        std::string out;
        for (const auto& l : *reply)
            out += (out.empty() ? "" : "|") + l;
        return out;
    }
};
ScriptedModeHost* ScriptedModeHost::current = nullptr;

constexpr const char* kPlayers = R"(
local mode = {}
local seen = {}
ticks = 0
function mode.onJoin(p)
    table.insert(seen, `join {p.peer} {p.name} {p.unit ~= nil} {p.identified} {tostring(p.clientKey)}`)
end
function mode.onLeave(p) table.insert(seen, `leave {p.name}`) end
function mode.onChat(p, text)
    table.insert(seen, `chat {text}`)
    if text == "zero" then return 0 end
    return nil
end
function mode.onChoice(p, index) table.insert(seen, `choice {index}`) end
function mode.onUiMessage(p, v) table.insert(seen, `ui {typeof(v) == "table" and v.n or v}`) end
function mode.tick(frame)
    ticks += 1
    if failing then error("tick fails") end
end
function mode.console(line)
    if line == "seen" then local s = seen seen = {} return s end
    if line == "ticks" then return ticks end
    if line == "fail" then failing = true return "ok" end
    if line == "fill" then
        head = nil
        while true do head = { next = head } end
    end
    return nil
end
function mode.save() return { seen = seen } end
function mode.restore(state) seen = state.seen; table.insert(seen, "restored") end
return mode
)";

// A mod whose manifest lets units pick up duplicates, or keeps the map's
// objects from coming back, gets a world that does so; one that doesn't
// leaves the world as the host made it.
TEST_F(ScriptedModeHost, TheManifestsItemSettingsReachTheWorld) {
    for (const bool set : {false, true}) {
        auto package = memoryMod({{"server/main.luau", "return {}"}});
        auto& manifest = const_cast<qor::modes::script::ModeManifest&>(package->manifest);
        manifest.pickupDuplicates = set;
        manifest.noMapRespawns = set;
        begin(package);
        EXPECT_EQ(host->world().allowDuplicates, set ? 1 : 0);
        EXPECT_EQ(host->world().noMapRespawns, set ? 1 : 0);
        mode->stop(*host);
    }
}

TEST_F(ScriptedModeHost, PlayersReachTheHooksWithTheirTables) {
    begin({{"server/main.luau", kPlayers}});
    TestClient& ann = join(u"Ann");
    arrive(ann);
    frames(2);
    const std::string seen = console("seen");
    EXPECT_EQ(seen.rfind("join ", 0), 0u) << seen;
    EXPECT_NE(seen.find(" Ann true false nil"), std::string::npos) << seen;
    const std::uint8_t peer = ann.connection.channel.peerId;

    // Chat: a digit answers an open choice and is taken whatever the hooks do.
    auto chat = [&](std::u16string text) { return host->options.chatHook(*host, peer, text); };
    mode->impl().pendingChoices[peer] = 3;
    EXPECT_TRUE(chat(u"3"));
    EXPECT_FALSE(chat(u"3")); // the choice is closed: an ordinary line now
    mode->impl().pendingChoices[peer] = 3;
    for (std::u16string line : {u"4", u"0", u"12", u" 3"})
        EXPECT_FALSE(chat(line));
    EXPECT_TRUE(chat(u"zero"));
    EXPECT_EQ(console("seen"), "choice 3|chat 3|chat 4|chat 0|chat 12|chat  3|chat zero");

    // UI messages: only from a peer with a UI record, rate-limited, decoded.
    auto send = [&](std::uint8_t kind, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> m{0xF8, kind, static_cast<std::uint8_t>(payload.size()),
                                    static_cast<std::uint8_t>(payload.size() >> 8)};
        m.insert(m.end(), payload.begin(), payload.end());
        host->options.modeMessages[0xF8](*host, peer, m);
    };
    const std::vector<std::uint8_t> value{3, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}; // the number 1
    send(17, value);
    EXPECT_EQ(console("seen"), "");
    mode->impl().uiPeers[peer] = {};
    send(16, {1});
    EXPECT_TRUE(mode->impl().uiPeers[peer].takesViews);
    for (int i = 0; i < 21; ++i)
        send(17, value);
    send(17, {6});              // does not decode: dropped
    send(17, {0xF8, 17, 9, 0}); // cut short: ignored
    std::string ui = console("seen");
    EXPECT_EQ(std::count(ui.begin(), ui.end(), '|') + 1, 20) << ui;
    frames(30);
    send(17, value);
    EXPECT_EQ(console("seen"), "ui 1");
    mode->impl().pendingChoices.erase(peer);
    send(18, {2});
    mode->impl().pendingChoices[peer] = 2;
    send(18, {0});
    send(18, {3});
    send(18, {2});
    EXPECT_EQ(console("seen"), "choice 2");
    send(19, {3, 0, 'a', '\n', 'b'});
    send(19, {1, 0, 'c'});
    EXPECT_EQ(log.count("a player's UI stopped: a?b"), 1u);
    EXPECT_FALSE(mode->impl().uiPeers[peer].ready);

    // Leaving: the choice and UI record go before onLeave, which still has the name.
    mode->impl().pendingChoices[peer] = 2;
    if (auto* unit = host->world().objectById(hosted(ann)->objectId))
        host->options.onPlayerLeft(*host, peer, *unit);
    EXPECT_EQ(mode->impl().pendingChoices.count(peer), 0u);
    EXPECT_EQ(mode->impl().uiPeers.count(peer), 0u);
    EXPECT_EQ(console("seen"), "leave Ann");
}

TEST_F(ScriptedModeHost, HostHooksChainAfterEarlierInstallers) {
    std::vector<std::string> order;
    before = [&](GameHost::Options& o) {
        o.chatHook = [&](GameHost&, std::uint8_t, std::u16string_view text) {
            order.push_back("edit chat");
            return text == u"mine";
        };
        o.onPlayerJoined = [&](GameHost&, std::uint8_t, qor::server::ServerObject&) {
            order.push_back("earlier join");
        };
        o.modeMessages[0xF8] = [&](GameHost&, std::uint8_t, std::span<const std::uint8_t>) {
            order.push_back("older handler");
        };
    };
    begin({{"server/main.luau", kPlayers}});
    TestClient& ann = join(u"Ann");
    arrive(ann);
    const std::uint8_t peer = ann.connection.channel.peerId;
    EXPECT_TRUE(host->options.chatHook(*host, peer, u"mine"));
    EXPECT_FALSE(host->options.chatHook(*host, peer, u"other"));
    host->options.modeMessages[0xF8](*host, peer, std::vector<std::uint8_t>{0xF8, 16, 0, 0});
    EXPECT_EQ(order, (std::vector<std::string>{"earlier join", "edit chat", "edit chat"}));
    const std::string seen = console("seen");
    EXPECT_EQ(seen.find("chat mine"), std::string::npos) << seen;
    EXPECT_NE(seen.find("chat other"), std::string::npos) << seen;
    EXPECT_EQ(seen.rfind("join ", 0), 0u) << seen;
}

TEST_F(ScriptedModeHost, AClientKeyIsShownOnlyToAModThatAsksForKeys) {
    for (bool keys : {false, true}) {
        clients.clear();
        begin({{"server/main.luau", kPlayers}}, testLimits(), keys);
        TestClient& c = joinSystem(u"Key");
        arrive(c);
        const std::uint8_t peer = c.connection.channel.peerId;
        EXPECT_NE(console("seen").find(" Key true true nil"), std::string::npos);
        // The key the client proved, as the transport keeps it.
        const_cast<qor::net::HostTransport::Peer*>(host->clientRecord(peer))->keyDigest = std::string(32, 'a');
        host->options.onPlayerJoined(*host, peer, *host->world().objectById(hosted(c)->objectId));
        const std::string seen = console("seen");
        EXPECT_EQ(seen.find(std::string(32, 'a')) != std::string::npos, keys) << seen;
    }
}

TEST_F(ScriptedModeHost, OneTickAFrameAndErrorsThrottled) {
    begin({{"server/main.luau", kPlayers}});
    frames(3);
    mode->tick(*host, now); // the same world frame: no second tick
    EXPECT_EQ(console("ticks"), "3");
    console("fail");
    for (int i = 0; i < 60; ++i) {
        frames(1);
        clockNs += 100000000; // 0.1 s a frame
    }
    // 6 s of failing ticks: logged at 0 s and again past 5 s.
    EXPECT_EQ(log.count("script error: tick: server/main.luau:18: tick fails"), 2u);
    EXPECT_EQ(mode->errors().size(), 50u);
    EXPECT_EQ(mode->errors().front(), "tick: server/main.luau:18: tick fails");
}

TEST_F(ScriptedModeHost, HugeErrorTextsAreKeptAndLoggedCut) {
    begin({{"server/main.luau",
            "local mode = {}\nfunction mode.tick(frame) error(string.rep('E', 1e6) .. frame) end\nreturn mode\n"}});
    for (int i = 0; i < 30; ++i) {
        frames(1);
        clockNs += 100000000;
    }
    ASSERT_FALSE(mode->errors().empty());
    std::size_t bytes = 0;
    for (const std::string& e : mode->errors()) {
        EXPECT_LE(e.size(), qor::modes::script::kMaxModLogLineBytes + 40);
        EXPECT_NE(e.find("bytes in all)"), std::string::npos);
    }
    for (const std::string& line : log.lines)
        bytes += line.size();
    EXPECT_GT(bytes, 0u);
    EXPECT_LT(bytes, 200000u);
}

TEST_F(ScriptedModeHost, AFullVmFailsTheHookAndTheHostRunsOn) {
    begin({{"server/main.luau", kPlayers}}, testLimits(2u << 20));
    EXPECT_NE(console("fill").find("out of memory"), std::string::npos);
    TestClient& ann = join(u"Ann");
    arrive(ann);
    frames(5);
    bool logged = false;
    for (const auto& line : log.lines)
        logged = logged || line.rfind("script error: onJoin: ", 0) == 0;
    EXPECT_TRUE(logged) << ::testing::PrintToString(log.lines);
    EXPECT_NE(hosted(ann), nullptr);
}

TEST_F(ScriptedModeHost, ReloadKeepsStateAndAFailedOneKeepsTheOldScripts) {
    begin({{"server/main.luau", kPlayers}});
    TestClient& ann = join(u"Ann");
    arrive(ann);
    EXPECT_EQ(console("mode reload keep"), "testmod: reloaded");
    const std::string seen = console("seen");
    EXPECT_NE(seen.find("restored"), std::string::npos) << seen;
    EXPECT_NE(seen.find("join"), std::string::npos) << seen;
    EXPECT_EQ(console("mode reload"), "testmod: reloaded");
    EXPECT_EQ(console("seen"), "");
}

TEST_F(ScriptedModeHost, ChangedScriptsReloadWhenNoOneIsConnected) {
    qor::testdata::TempFolder mod("qor-scripted-reload");
    auto package = std::make_shared<ModPackage>();
    package->manifest.id = "live";
    package->folder = mod.path();
    const auto write = [&](const std::string& text, int age) {
        fs::create_directories(mod / "server");
        std::ofstream(mod / "server/main.luau", std::ios::binary) << text;
        fs::last_write_time(mod / "server/main.luau", fs::file_time_type::clock::now() - std::chrono::seconds(age));
    };
    const auto script = [](const std::string& word) {
        return "local mode = {} function mode.console() return '" + word + "' end return mode";
    };
    write(script("old"), 100);
    begin(package);
    TestClient& ann = join(u"Ann");
    arrive(ann);
    write(script("new"), 50);
    frames(130);
    EXPECT_EQ(console("x"), "old"); // a client is connected: no reload
    // A reload that fails keeps the old scripts and says why.
    write("return 5", 40);
    EXPECT_EQ(console("mode reload keep"),
              "live: reload failed, the old scripts kept: server/main.luau must return its mode's table");
    EXPECT_EQ(console("x"), "old");
    host->options.onPlayerLeft(*host, ann.connection.channel.peerId, *host->world().objectById(hosted(ann)->objectId));
    clients.clear();
    host->clients.clear();
    write(script("new"), 30);
    for (int i = 0; i < 61; ++i) {
        host->world().frame += 1;
        mode->tick(*host, now);
    }
    EXPECT_EQ(log.count("scripts changed: reloaded"), 1u);
    EXPECT_EQ(console("x"), "new");
}

TEST_F(ScriptedModeHost, TheArgumentChecks) {
    begin({{"server/main.luau", R"(
local mode = {}
function mode.console(line)
    local ok, e = pcall(owner[line], tonumber(owner.arg()) or owner.arg())
    return ok and tostring(e) or e
end
return mode
)"}});
    // The checks, as natives of a director's own.
    std::string arg;
    mode->addOwnerFunction("arg", [&arg](lua_State* L) {
        lua_pushstring(L, arg.c_str());
        return 1;
    });
    mode->addOwnerFunction("thing", [](lua_State* L) {
        lua_pushnumber(L, qor::modes::script::checkThing(L, 1).id);
        return 1;
    });
    mode->addOwnerFunction("point", [](lua_State* L) {
        lua_pushnumber(L, qor::modes::script::checkPoint(L, 1));
        return 1;
    });
    mode->addOwnerFunction("spell", [](lua_State* L) {
        lua_pushnumber(L, qor::modes::script::checkSpell(L, 1));
        return 1;
    });
    EXPECT_EQ(console("mode reload"), "testmod: reloaded");
    TestClient& ann = join(u"Ann");
    arrive(ann);
    const std::uint32_t unit = hosted(ann)->objectId;
    const auto run = [&](const std::string& native, const std::string& value) {
        arg = value;
        return console(native);
    };
    EXPECT_EQ(run("thing", std::to_string(unit)), std::to_string(unit));
    EXPECT_EQ(run("thing", std::to_string(unit) + ".9"), std::to_string(unit));
    for (const std::string bad : {"0", "-1", "4294967296", "nan"})
        EXPECT_EQ(run("thing", bad), "invalid argument #1 to 'thing' (no such thing (gone?))") << bad;
    EXPECT_EQ(run("point", "5888"), "5888");
    for (const std::string bad : {"5888.5", "-0.1"})
        EXPECT_EQ(run("point", bad), "invalid argument #1 to 'point' (a point on the map (0 to 5888))") << bad;
    EXPECT_EQ(run("spell", "7"), "7");
    EXPECT_EQ(run("spell", "SPELL_NOT_ONE"), "invalid argument #1 to 'spell' (a spell's name (SPELL_...) or number)");
}

// The declaration file for mod authors lists every native and hook there is.
TEST(ServerDeclarations, ListEveryNativeAndHook) {
    std::ifstream in(QOR_SERVER_DEFS);
    ASSERT_TRUE(in);
    std::vector<std::string> members, hooks;
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(" \t"));
        if (line.rfind("--- @hook ", 0) == 0) {
            std::string call = line.substr(10);
            hooks.push_back(call.substr(0, call.find('(')));
        } else if (line.rfind("declare qor:", 0) == 0) {
            inBlock = true;
        } else if (inBlock && line.rfind("}", 0) == 0) {
            inBlock = false;
        } else if (inBlock && line.rfind("--", 0) != 0 && line.find(':') != std::string::npos) {
            members.push_back(line.substr(0, line.find(':')));
        }
    }
    std::vector<std::string> natives{"api"};
    for (const auto& native : qor::modes::script::toolboxNatives())
        natives.emplace_back(native.name);
    for (const char* field : qor::modes::script::scriptServiceFields())
        natives.emplace_back(field);
    std::sort(members.begin(), members.end());
    std::sort(natives.begin(), natives.end());
    EXPECT_EQ(members, natives);
    std::vector<std::string> expected(qor::modes::script::kHookNames.begin(), qor::modes::script::kHookNames.end());
    for (const char* hook : qor::modes::script::kEventHookNames)
        if (std::find(expected.begin(), expected.end(), hook) == expected.end())
            expected.emplace_back(hook);
    expected.emplace_back(qor::modes::script::Generation::kHook);
    EXPECT_EQ(hooks, expected);
}

} // namespace

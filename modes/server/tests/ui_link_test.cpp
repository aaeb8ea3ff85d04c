// The scripted mode's part of the game: the world's mode hooks, views and
// text lines, the players' UI links with their gate and pacing, qor.send,
// decals and the draw-scale peer test, on a real game host.
#include "modes/server/scripted_mode.h"

#include "modes/mods/manifest.h"
#include "modes/script/ui_messages.h"
#include "modes/server/decals.h"
#include "modes/server/draw_scale.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/views.h"

#include "qor/strings/text_conversion.h"
#include "server/host/tests/host_fixture.h"
#include "server/world/fight.h"
#include "server/world/text_messages.h"
#include "testdata/mods/sample_mods.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qor::modes::ServerContext;
using qor::modes::script::Decal;
using qor::modes::script::LuauVm;
using qor::modes::script::ModPackage;
using qor::modes::script::ScriptedMode;
using qor::modes::script::UiMessageKind;
using qor::server::GameHost;
using qor::server::test::Bytes;
using qor::server::test::TestClient;
using Files = std::map<std::string, std::string>;

std::shared_ptr<ModPackage> memoryMod(Files files, int uiApi = 1) {
    auto package = std::make_shared<ModPackage>();
    package->manifest.id = "testmod";
    package->manifest.name = "Test mod";
    package->manifest.uiApi = uiApi;
    if (files.count("ui/main.luau"))
        package->manifest.ui = "ui/main.luau";
    package->readOverride = [files = std::move(files)](std::string_view path) -> std::optional<std::string> {
        auto it = files.find(std::string(path));
        if (it == files.end())
            return std::nullopt;
        return it->second;
    };
    return package;
}

LuauVm::Limits testLimits() {
    LuauVm::Limits limits = qor::modes::script::kModScriptLimits;
    limits.memoryBytes = 32u << 20;
    limits.budgetMs = 5000;
    limits.hardBudgetMs = 0;
    return limits;
}

// A mode whose console runs the script's named actions: "name arg" calls
// actions[name](arg) and returns what it gives, as text.
constexpr const char* kActions = R"lua(
local mode = {}
seen = {}
actions = actions or {}
function mode.console(line)
    local name, arg = string.match(line, "^(%S+)%s*(.*)$")
    local f = actions[name]
    if not f then return nil end
    local ok, r = pcall(f, arg)
    if not ok then return "error: " .. tostring(r) end
    return tostring(r)
end
)lua";

class ModeGame : public qor::server::test::HostTest {
protected:
    std::vector<std::string> log;
    std::unique_ptr<ScriptedMode> mode;

    void begin(std::shared_ptr<ModPackage> package) {
        ServerContext context;
        context.mapsFolder = folder.path();
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        mode = std::make_unique<ScriptedMode>(std::move(package), context, testLimits());
        GameHost::Options o = baseOptions();
        mode->configure(o);
        start(std::move(o));
        mode->start(*host);
    }
    // The actions table's script followed by the mode's own lines.
    void beginScript(const std::string& body, int uiApi = 1, std::string ui = {}) {
        Files files{{"server/main.luau", std::string(kActions) + body + "\nreturn mode\n"}};
        if (!ui.empty())
            files["ui/main.luau"] = std::move(ui);
        begin(memoryMod(std::move(files), uiApi));
    }
    std::string run(const std::string& line) {
        auto reply = mode->console(*host, line);
        return reply && !reply->empty() ? reply->front() : "<not taken>";
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            turn();
            mode->tick(*host, now);
        }
    }
    std::uint8_t peerOf(const TestClient& c) const { return c.connection.channel.peerId; }
    // The client record as a test wants it: capability bits and level.
    void setClient(const TestClient& c, std::uint32_t features, std::uint16_t level) {
        auto* record = const_cast<qor::net::HostTransport::Peer*>(host->clientRecord(peerOf(c)));
        ASSERT_NE(record, nullptr);
        record->extended = true;
        record->features = features;
        record->level = level;
    }
    // The text lines queued for a unit (or everyone) since the queue was last emptied.
    std::vector<std::u16string> textsFor(std::uint32_t target) {
        std::vector<std::u16string> out;
        for (const auto& m : host->world().clientMessages) {
            if (m.target != target || m.bytes.empty() || m.bytes[0] != qor::server::packText16(u"", 0)[0])
                continue;
            for (const std::u16string& candidate : candidates)
                if (m.bytes == qor::server::packText16(candidate, 0))
                    out.push_back(candidate);
        }
        return out;
    }
    std::vector<std::u16string> candidates;
    // The kinds of the mode UI messages a client got, in order.
    static std::vector<int> kinds(const TestClient& c) {
        std::vector<int> out;
        for (const Bytes& m : c.messagesWithCode(0xF8))
            out.push_back(m[1]);
        return out;
    }
};

// --- The world's mode hooks -------------------------------------------------

TEST_F(ModeGame, EngineHooksAnswerFromTheScript) {
    beginScript(R"lua(
answer = "none"
function mode.respawnPoint(unit)
    if answer == "off" then return 6000, 10 end
    if answer == "nan" then return 0/0, 10 end
    if answer == "one" then return 100 end
    if answer == "text" then return "100", "200" end
    if answer == "raise" then error("no place") end
    if answer == "good" then return 100.5, 200 end
    return nil
end
function mode.onKill(victim, killer, assist) table.insert(seen, `kill {victim} {tostring(killer)} {tostring(assist)}`) end
function mode.collide(a, b) table.insert(seen, `collide {a} {b}`) end
function mode.onExit(exit, unit)
    if answer == "hold" then return false end
    if answer == "zero" then return 0 end
    if answer == "raise" then error("no exit") end
    return nil
end
function mode.mapLoaded(name) table.insert(seen, `map {name}`) end
actions.answer = function(a) answer = a return "ok" end
actions.seen = function() local s = table.concat(seen, "|") seen = {} return s end
)lua");
    TestClient& ann = join(u"Ann");
    arrive(ann);
    frames(2);
    qor::server::ServerObject* unit = host->world().objectById(hosted(ann)->objectId);
    ASSERT_NE(unit, nullptr);
    qor::server::ModeHooks* hooks = mode->engineHooks();
    ASSERT_NE(hooks, nullptr);
    EXPECT_EQ(host->world().modeHooks, hooks);
    qor::server::Fight fight{host->world(), *host->world().rng, host->world().frame};

    struct Case {
        const char* answer;
        bool point;
        bool reported;
    };
    for (const Case& c :
         {Case{"off", false, true}, Case{"nan", false, true}, Case{"none", false, false}, Case{"one", false, false},
          Case{"raise", false, true}, Case{"text", true, false}, Case{"good", true, false}}) {
        run(std::string("answer ") + c.answer);
        const std::size_t errors = mode->errors().size();
        const auto point = hooks->respawnPoint(fight, *unit);
        EXPECT_EQ(point.has_value(), c.point) << c.answer;
        EXPECT_EQ(mode->errors().size() > errors, c.reported) << c.answer;
        if (c.reported && std::string(c.answer) != "raise") {
            EXPECT_EQ(mode->errors().back(), "respawnPoint: a point off the map (the game's start used)");
        }
    }
    run("answer good");
    EXPECT_FLOAT_EQ(hooks->respawnPoint(fight, *unit)->x, 100.5f);

    for (auto [answer, pass] : {std::pair{"none", true}, {"zero", true}, {"hold", false}, {"raise", true}}) {
        run(std::string("answer ") + answer);
        EXPECT_EQ(hooks->mayExit(fight, *unit, *unit), pass) << answer;
    }
    EXPECT_NE(mode->errors().back().find("onExit: "), std::string::npos);

    EXPECT_EQ(run("seen"), "map arena");
    hooks->playerKilled(fight, *unit, nullptr, nullptr);
    hooks->collide(fight, *unit, unit);
    // A wall the watched thing runs into is no thing: nil.
    hooks->collide(fight, *unit, nullptr);
    const std::string id = std::to_string(unit->id);
    EXPECT_EQ(run("seen"), "kill " + id + " nil nil|collide " + id + " " + id + "|collide " + id + " nil");

    // A raised error in onKill is reported under the hook's name.
    run("answer raise");
    mode->impl().decals.push_back(Decal{});
    hooks->mapLoaded(host->simulation());
    EXPECT_TRUE(mode->impl().decals.empty());
    EXPECT_EQ(run("seen").rfind("map ", 0), 0u);

    mode->stop(*host);
    EXPECT_EQ(mode->engineHooks(), nullptr);
    EXPECT_EQ(host->world().modeHooks, nullptr);
}

TEST_F(ModeGame, DirectorAccessorsAndRules) {
    beginScript(R"lua(
function mode.fails() error("always") end
function mode.ok() return 1 end
)lua");
    const int fails = mode->addRule("fails");
    const int missing = mode->addRule("later");
    EXPECT_TRUE(mode->hasRule(fails));
    EXPECT_FALSE(mode->hasRule(missing));
    EXPECT_FALSE(mode->hasRule(-1));
    EXPECT_FALSE(mode->hasRule(missing + 1));
    for (int i = 0; i < 51; ++i)
        EXPECT_FALSE(mode->callRule(fails, 0));
    EXPECT_EQ(mode->errors().size(), 50u);
    EXPECT_NE(mode->errors().back().find("fails: "), std::string::npos);
    // callNamed of a field that is no function: false, nothing recorded.
    const std::string before = mode->errors().back();
    EXPECT_FALSE(mode->callNamed("nothing", 0));
    EXPECT_TRUE(mode->callNamed("ok", 1));
    EXPECT_EQ(mode->errors().back(), before);
}

TEST(ScriptedModeAccessors, NoEngineHooksBeforeTheStart) {
    ScriptedMode mode(memoryMod({{"server/main.luau", "return {}"}}), ServerContext{}, testLimits());
    GameHost::Options options;
    mode.configure(options);
    EXPECT_EQ(mode.engineHooks(), nullptr);
    mode.setInstallEngineHooks(false);
    EXPECT_FALSE(mode.impl().installEngineHooks);
}

// --- Views and text lines ---------------------------------------------------

TEST(TextLines, CutAtSpacesPairsAndLineFeeds) {
    const std::string noSpaces(600, 'a');
    auto lines = qor::modes::script::textLines(noSpaces);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 250u);
    EXPECT_EQ(lines[1].size(), 250u);
    EXPECT_EQ(lines[2].size(), 100u);

    std::string spaced;
    for (int i = 0; i < 60; ++i)
        spaced += "word word ";
    lines = qor::modes::script::textLines(spaced);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 250u);
        EXPECT_NE(line.front(), u' ');
    }
    EXPECT_EQ(lines[0].size(), 249u); // up to the last space within 250 units
    EXPECT_EQ(lines[0].back(), u'd');

    // The 250th unit is the high half of a pair: cut after 249.
    const std::string pair = std::string(249, 'a') + "\xF0\x9F\x98\x80" + "bb";
    lines = qor::modes::script::textLines(pair);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 249u);
    EXPECT_EQ(lines[1].size(), 4u);
    EXPECT_EQ(qor::modes::script::cutTextLine(qor::strings::toUtf16(pair)).size(), 249u);

    EXPECT_EQ(qor::modes::script::textLines("one\n\ntwo").size(), 2u);
    EXPECT_TRUE(qor::modes::script::textLines("\n\n\n").empty());
    // Non-ASCII text is decoded, one unit a character.
    EXPECT_EQ(qor::modes::script::cutTextLine(qor::strings::toUtf16("\xC3\xA9t\xC3\xA9")), u"\u00e9t\u00e9");
}

TEST_F(ModeGame, ViewsReachPlayersWithoutAUiAsTextLines) {
    beginScript(R"lua(
actions.choice = function(p) qor.choice(tonumber(p), "Pick", { "red", "blue" }) return "ok" end
actions.one = function(p) qor.choice(tonumber(p), "Pick", { "red" }) return "ok" end
actions.none = function(p) qor.choice(tonumber(p), "Pick", {}) return "ok" end
actions.ten = function(p) qor.choice(tonumber(p), "Pick", {1,2,3,4,5,6,7,8,9,10}) return "ok" end
actions.nilpeer = function() qor.choice(nil, "Pick", { "a" }) return "ok" end
actions.say = function() qor.say(nil, "x") return "ok" end
actions.say300 = function() qor.say(300, "x") return "ok" end
actions.table = function() qor.table(nil, "Scores", { { "Rook", 3 }, "note" }) return "ok" end
actions.tells = function(u) for i = 1, 257 do qor.tell(tonumber(u), "line") end return "ok" end
actions.tellAll = function() qor.textToAll("to all") return "ok" end
)lua");
    TestClient& ann = join(u"Ann");
    arrive(ann);
    frames(2);
    const std::string peer = std::to_string(peerOf(ann));
    const std::uint32_t unit = hosted(ann)->objectId;
    candidates = {u"Pick",   u"1) red",  u"2) blue", u"Say 1-2.", u"Say 1.",
                  u"Scores", u"Rook  3", u"note",    u"line",     u"to all"};
    host->world().clientMessages.clear();
    EXPECT_EQ(run("choice " + peer), "ok");
    EXPECT_EQ(textsFor(unit), (std::vector<std::u16string>{u"Pick", u"1) red", u"2) blue", u"Say 1-2."}));
    EXPECT_EQ(mode->impl().pendingChoices[peerOf(ann)], 2);
    host->world().clientMessages.clear();
    run("one " + peer);
    EXPECT_EQ(textsFor(unit), (std::vector<std::u16string>{u"Pick", u"1) red", u"Say 1."}));
    EXPECT_EQ(mode->impl().pendingChoices[peerOf(ann)], 1);
    EXPECT_NE(run("none " + peer).find("choice: 1-9 answers"), std::string::npos);
    EXPECT_NE(run("ten " + peer).find("choice: 1-9 answers"), std::string::npos);
    EXPECT_NE(run("nilpeer").find("choice: a player's peer"), std::string::npos);
    EXPECT_NE(run("say").find("say: a player's peer (sayAll: everyone)"), std::string::npos);
    EXPECT_NE(run("say300").find("not a player"), std::string::npos);
    host->world().clientMessages.clear();
    run("table");
    EXPECT_EQ(textsFor(unit), (std::vector<std::u16string>{u"Scores", u"Rook  3", u"note"}));

    // 257 tells in one frame: 256 go, the report once.
    frames(1);
    host->world().clientMessages.clear();
    const std::size_t errors = mode->errors().size();
    run("tells " + std::to_string(unit));
    EXPECT_EQ(textsFor(unit).size(), 256u);
    EXPECT_EQ(mode->errors().size(), errors + 1);
    EXPECT_EQ(mode->errors().back(), "over 256 text messages in a frame: the rest dropped");
    run("tellAll");
    EXPECT_TRUE(textsFor(0).empty());
    frames(1);
    host->world().clientMessages.clear();
    run("tellAll");
    EXPECT_EQ(textsFor(0), std::vector<std::u16string>{u"to all"});
}

// --- The UI link ------------------------------------------------------------

TEST_F(ModeGame, TheUiGateByApiAndLevel) {
    struct Case {
        int api;
        std::uint32_t features;
        std::uint16_t level;
        bool runs;
    };
    const Case cases[] = {
        {1, 0x1, 1, true},  {2, 0x1, 7, false}, {2, 0x3, 1, true},  {3, 0x3, 2, false}, {3, 0x3, 3, true},
        {4, 0x3, 4, false}, {4, 0x3, 5, true},  {5, 0x3, 5, false}, {5, 0x3, 6, true},  {1, 0x0, 7, false},
    };
    beginScript("");
    TestClient& ann = join(u"Ann");
    auto& manifest = const_cast<qor::modes::script::ModeManifest&>(mode->impl().package->manifest);
    for (const Case& c : cases) {
        manifest.uiApi = c.api;
        setClient(ann, c.features, c.level);
        EXPECT_EQ(mode->impl().clientRunsUi(peerOf(ann)), c.runs) << c.api << " " << c.features << " " << c.level;
    }
}

TEST(ModeMessages, FramingAndDecalClamps) {
    const std::vector<std::uint8_t> big(65536, 0);
    EXPECT_FALSE(qor::modes::script::makeModeMessage(0xF8, UiMessageKind::Value, big).has_value());
    const auto most = qor::modes::script::makeModeMessage(0xF8, UiMessageKind::Value,
                                                          std::span<const std::uint8_t>(big.data(), 65535));
    ASSERT_TRUE(most.has_value());
    EXPECT_EQ((*most)[2], 0xFF);
    EXPECT_EQ((*most)[3], 0xFF);

    Decal d;
    d.id = 9;
    d.size = 2000;
    d.spin = -900;
    d.pulsePeriod = 50;
    d.flags = 0xFF;
    const auto m = qor::modes::script::makeDecalMessage(d);
    ASSERT_EQ(m.size(), 26u);
    EXPECT_EQ(m[1], 14);
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(m[4 + at] | m[5 + at] << 8); };
    EXPECT_EQ(u16(8), 1024);
    EXPECT_EQ(static_cast<std::int16_t>(u16(15)), -720);
    EXPECT_EQ(u16(18), 100);
    EXPECT_EQ(m[4 + 14], 0x3);
    d.pulsePeriod = 0;
    EXPECT_EQ(qor::modes::script::makeDecalMessage(d)[4 + 18], 0);
}

// The uisample mod of the fixture folder, with its picture and sound.
std::shared_ptr<ModPackage> folderMod(const fs::path& mods, const std::string& id) {
    std::ifstream in(mods / id / "mode.json");
    std::stringstream text;
    text << in.rdbuf();
    auto result = qor::modes::script::readModeManifest(text.str());
    auto package = std::make_shared<ModPackage>();
    package->manifest = *result.manifest;
    package->folder = mods / id;
    return package;
}

TEST_F(ModeGame, TheLinkShipsAssetsUiValuesAndDecalsInOrder) {
    const fs::path mods = folder.path() / "mods";
    qor::testdata::writeSampleMods(mods);
    {
        std::ofstream server(mods / "uisample" / "server" / "main.luau", std::ios::binary);
        server << kActions << R"lua(
actions.send = function(a)
    local p, n = string.match(a, "(%d+) (%d+)")
    return qor.send(tonumber(p), string.rep("x", tonumber(n)))
end
actions.decal = function(a) return qor.decal("picture", 100, 200, { size = 2000, spin = -1000 }) end
return mode
)lua";
        std::ofstream ui(mods / "uisample" / "ui" / "main.luau", std::ios::binary);
        ui << "local ui = {}\n" << std::string(2000, '-') << "\nreturn ui\n";
    }
    begin(folderMod(mods, "uisample"));
    ASSERT_TRUE(mode->impl().bundle.valid);
    ASSERT_EQ(mode->impl().bundle.records.size(), 2u);
    // The mod refuses stock clients: a client of this system.
    TestClient& ann = joinSystem(u"Ann", 7);
    setClient(ann, 0x3, 7);
    arrive(ann);
    frames(4);
    const std::uint8_t peer = peerOf(ann);
    ASSERT_EQ(mode->impl().uiPeers.count(peer), 1u);
    std::vector<int> got = kinds(ann);
    // The assets, then the header and the script in pieces of 900 bytes.
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[0], 6);
    EXPECT_EQ(got[1], 7);
    const auto header = std::find(got.begin(), got.end(), 1);
    ASSERT_NE(header, got.end());
    EXPECT_EQ(std::count(header, got.end(), 2), 3);
    EXPECT_EQ(std::count(got.begin(), header, 7), 2);
    EXPECT_TRUE(mode->impl().uiPeers[peer].decalsSent);

    // Before the UI is ready, nothing is queued; after it, 2 KB goes pieced.
    EXPECT_EQ(run("send " + std::to_string(peer) + " 2000"), "false");
    const Bytes ready{0xF8, 16, 1, 0, 1};
    host->options.modeMessages[0xF8](*host, peer, ready);
    EXPECT_EQ(run("send " + std::to_string(peer) + " 100"), "true");
    EXPECT_EQ(run("send " + std::to_string(peer) + " 2000"), "true");
    const std::size_t before = kinds(ann).size();
    frames(3);
    got = kinds(ann);
    // The small value went at once, the big one behind it in pieces.
    EXPECT_EQ(std::vector<int>(got.begin() + static_cast<std::ptrdiff_t>(before), got.end()),
              (std::vector<int>{3, 12, 13}));
    EXPECT_EQ(mode->impl().uiPeers[peer].queuedBytes, 0u);

    // A level-5 client takes no value over 900 bytes.
    setClient(ann, 0x3, 5);
    EXPECT_EQ(run("send " + std::to_string(peer) + " 2000"), "false");
    setClient(ann, 0x3, 7);

    // Decals reach level 7 only; a map load removes them all.
    EXPECT_EQ(run("decal"), "1");
    frames(2);
    EXPECT_EQ(kinds(ann).back(), 14);
    const Decal& stored = mode->impl().decals.back();
    EXPECT_EQ(stored.size, 1024);
    EXPECT_EQ(stored.spin, -720);
    mode->engineHooks()->mapLoaded(host->simulation());
    frames(2);
    const Bytes removeAll{0xF8, 15, 2, 0, 0, 0};
    EXPECT_EQ(ann.messagesWithCode(0xF8).back(), removeAll);
    setClient(ann, 0x3, 6);
    run("decal");
    frames(2);
    EXPECT_EQ(kinds(ann).back(), 15);
    setClient(ann, 0x3, 7);

    // A reload with a changed UI text: UiUnload, then the UI again without the assets.
    {
        std::ofstream ui(mods / "uisample" / "ui" / "main.luau", std::ios::binary);
        ui << "local ui = {}\nreturn ui\n";
    }
    const std::size_t mark = kinds(ann).size();
    EXPECT_EQ(run("mode reload").find("reloaded") != std::string::npos, true);
    frames(3);
    got = kinds(ann);
    const std::vector<int> after(got.begin() + static_cast<std::ptrdiff_t>(mark), got.end());
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], 5);
    EXPECT_EQ(after[1], 1);
    EXPECT_EQ(after[2], 2);
    EXPECT_EQ(std::count(after.begin(), after.end(), 6), 0);
}

TEST_F(ModeGame, ASilentClientsBacklogStopsThePieces) {
    beginScript("", 1, "local ui = {}\n" + std::string(60000, '-') + "\nreturn ui\n");
    TestClient& ann = join(u"Ann");
    setClient(ann, 0x1, 7);
    arrive(ann);
    ann.pumping = false;
    frames(20);
    const std::uint8_t peer = peerOf(ann);
    ASSERT_EQ(mode->impl().uiPeers.count(peer), 1u);
    const auto sent = mode->impl().uiPeers[peer].uiSent;
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, 60000u);
    EXPECT_LE(mode->impl().linkBacklog(peer), 19u + 4u);
    ann.pumping = true;
    frames(200);
    EXPECT_EQ(mode->impl().uiPeers[peer].uiSent, mode->impl().uiText.size());
}

TEST_F(ModeGame, TheDecalNatives) {
    beginScript(R"lua(
actions.make = function() return qor.decal("picture", 70000, -5, { colour = { 300, -5, "x" }, pulse = { amount = 0.5 } }) end
actions.many = function() local n = 0 for i = 1, 70 do if qor.decal("picture", 1, 1) then n += 1 end end return n end
actions.remove = function(id) qor.removeDecal(tonumber(id)) return "ok" end
actions.unknown = function() return qor.decal("nothing.png", 1, 1) end
)lua");
    mode->impl().bundle.names = {"picture"};
    mode->impl().bundle.valid = true;
    EXPECT_EQ(run("make"), "1");
    const Decal d = mode->impl().decals.back();
    EXPECT_EQ(d.x, 65535);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.colour, (std::array<std::uint8_t, 4>{255, 0, 255, 255}));
    EXPECT_EQ(d.pulseAmount, 128);
    EXPECT_EQ(d.pulsePeriod, 1000);
    EXPECT_EQ(run("many"), "63");
    EXPECT_EQ(mode->impl().decals.size(), 64u);
    run("remove 5");
    EXPECT_EQ(mode->impl().decals.size(), 63u);
    EXPECT_EQ(run("many"), "1");
    EXPECT_NE(run("remove 0").find("a decal's id"), std::string::npos);
    EXPECT_NE(run("unknown").find("no such asset (the mod's assets, a UI of API 2 or above)"), std::string::npos);
}

TEST_F(ModeGame, ViewsGoAsDataToAReadyUiAndAsTextWhenTooBigOrTooMany) {
    beginScript(R"lua(
actions.say = function(a)
    local p, n = string.match(a, "(%d+) (%d+)")
    qor.say(tonumber(p), string.rep("v", tonumber(n)))
    return "ok"
end
)lua",
                1, "local ui = {}\nreturn ui\n");
    TestClient& ann = join(u"Ann");
    setClient(ann, 0x1, 7);
    arrive(ann);
    frames(3);
    const std::uint8_t peer = peerOf(ann);
    const std::uint32_t unit = hosted(ann)->objectId;
    ASSERT_EQ(mode->impl().uiPeers.count(peer), 1u);
    host->options.modeMessages[0xF8](*host, peer, Bytes{0xF8, 16, 1, 0, 1});
    const std::string small = "say " + std::to_string(peer) + " 10";
    const std::size_t mark = kinds(ann).size();
    run(small);
    frames(2);
    EXPECT_EQ(kinds(ann).size(), mark + 1);
    EXPECT_EQ(kinds(ann).back(), 4);

    // Over 900 bytes encoded: the player gets it as text, not data.
    const std::u16string big(250, u'v');
    candidates = {big, std::u16string(10, u'v')};
    host->world().clientMessages.clear();
    run("say " + std::to_string(peer) + " 1000");
    EXPECT_EQ(textsFor(unit).size(), 4u);

    // Behind a silent client the views wait; the 17th pushes the oldest out as text.
    ann.pumping = false;
    for (int i = 0; i < 40; ++i)
        run("say " + std::to_string(peer) + " 800");
    frames(1);
    host->world().clientMessages.clear();
    mode->impl().uiPeers[peer].views.clear();
    for (int i = 0; i < 17; ++i)
        run(small);
    EXPECT_EQ(mode->impl().uiPeers[peer].views.size(), 16u);
    EXPECT_EQ(textsFor(unit).size(), 1u);
    ann.pumping = true;
}

TEST_F(ModeGame, RulesFollowTheScriptAcrossReloads) {
    auto files = std::make_shared<Files>();
    (*files)["server/main.luau"] = std::string(kActions) + "function mode.rule() return 1 end\nreturn mode\n";
    auto package = std::make_shared<ModPackage>();
    package->manifest.id = "testmod";
    package->readOverride = [files](std::string_view path) -> std::optional<std::string> {
        auto it = files->find(std::string(path));
        return it == files->end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    begin(package);
    const int rule = mode->addRule("rule");
    const int later = mode->addRule("later");
    EXPECT_TRUE(mode->callRule(rule, 1));
    EXPECT_FALSE(mode->callRule(later, 0));
    (*files)["server/main.luau"] = std::string(kActions) + "function mode.later() end\nreturn mode\n";
    EXPECT_NE(run("mode reload").find("reloaded"), std::string::npos);
    EXPECT_FALSE(mode->hasRule(rule));
    EXPECT_FALSE(mode->callRule(rule, 1));
    EXPECT_TRUE(mode->callRule(later, 0));
    (*files)["server/main.luau"] = std::string(kActions) + "function mode.rule() return 2 end\nreturn mode\n";
    run("mode reload");
    EXPECT_EQ(mode->addRule("rule"), rule);
    double got = 0;
    EXPECT_TRUE(mode->callRule(rule, 1, {}, [&](lua_State* L) { got = lua_tonumber(L, -1); }));
    EXPECT_EQ(got, 2);
}

// --- The draw-scale peer test -------------------------------------------------

TEST_F(ModeGame, DrawScalesGoToIdentifiedClientsOfLevelFive) {
    beginScript("");
    TestClient& ann = join(u"Ann");
    const std::uint8_t peer = peerOf(ann);
    setClient(ann, 0x1, 4);
    EXPECT_FALSE(qor::modes::script::canTakeDrawScales(*host, peer));
    setClient(ann, 0x1, 5);
    EXPECT_TRUE(qor::modes::script::canTakeDrawScales(*host, peer));
    setClient(ann, 0x0, 5);
    EXPECT_FALSE(qor::modes::script::canTakeDrawScales(*host, peer));
    setClient(ann, 0x1, 5);
    host->noticeClients[peer] = {};
    EXPECT_FALSE(qor::modes::script::canTakeDrawScales(*host, peer));
    host->noticeClients.clear();
    EXPECT_FALSE(qor::modes::script::canTakeDrawScales(*host, static_cast<std::uint8_t>(peer + 1)));
}

} // namespace

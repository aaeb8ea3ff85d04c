// The generation of a scripted mode: map names and their removal, the queue
// over a stub build whose workers the test holds, the real builds on the
// fixture's thing database, and the configure table's host options.
#include "modes/server/generation.h"
#include "modes/mods/generated_maps.h"
#include "modes/server/configure_options.h"
#include "modes/server/map_build.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"

#include "modes/script/value_codec.h"

#include "qor/core/rounding.h"
#include "qor/things/thing_db.h"
#include "server/host/tests/host_fixture.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qor::modes::script::Generation;

// Holds every stub build until opened; counts how many started.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int started = 0;

    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    int startedNow() {
        std::lock_guard lock(mutex);
        return started;
    }
};

Generation::BuildFunction stubBuild(std::shared_ptr<Gate> gate, bool ok = true) {
    return [gate, ok](const qor::things::ThingDb*, std::shared_ptr<const qor::modes::script::GenModules>,
                      Generation::Request r) {
        std::unique_lock lock(gate->mutex);
        ++gate->started;
        gate->cv.wait(lock, [&] { return gate->open; });
        Generation::Built b;
        b.ok = ok;
        if (!ok)
            b.error = "no " + r.tag;
        b.files.map = {1, 2, 3};
        b.files.qxz = {4};
        return b;
    };
}

Generation::Request requestOf(const Generation& g, const std::string& tag) {
    Generation::Request r;
    r.tag = tag;
    r.name = g.mapNameOf(tag).value_or("");
    r.module = "m";
    return r;
}

void waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Generation, MapNamesAndTheirRemoval) {
    Generation g;
    g.setUp("DSC", 0, {}, nullptr);
    EXPECT_EQ(g.mapNameOf("a1"), "DSC_0A1");
    g.setUp("DSC", 12, {}, nullptr);
    EXPECT_EQ(g.mapNameOf("a1"), "DSC_12A1");
    for (const char* refused : {"abc", "1a", "A1", "", "a-b", "abcd"})
        EXPECT_FALSE(g.mapNameOf(refused)) << refused;
    g.setUp("", 1, {}, nullptr);
    EXPECT_FALSE(g.mapNameOf("a"));

    qor::testdata::TempFolder maps("qor-genmaps");
    for (const char* folder : {"DSC_1A", "dsc_1b", "DSC_12A", "DSC_1", "DSC_1Arena", "Estate"})
        fs::create_directories(maps.path() / folder / "x");
    std::ofstream(maps.path() / "DSC_1A.map") << "x";
    fs::create_directory_symlink(maps.path() / "Estate", maps.path() / "DSC_1C");
    g.setUp("DSC", 1, maps.path(), nullptr);
    EXPECT_TRUE(qor::modes::script::isGeneratedMapName("DSC", "dsc_1z9", 1u));
    EXPECT_FALSE(qor::modes::script::isGeneratedMapName("DSC", "DSC_12A", 1u));
    EXPECT_EQ(g.removeGeneratedMaps(), 3);
    for (const char* gone : {"DSC_1A", "dsc_1b", "DSC_1C"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(maps.path() / gone))) << gone;
    for (const char* kept : {"DSC_12A", "DSC_1", "DSC_1Arena", "DSC_1A.map", "Estate/x"})
        EXPECT_TRUE(fs::exists(maps.path() / kept)) << kept;
    g.setUp("DSC", 1, maps.path() / "none", nullptr);
    EXPECT_EQ(g.removeGeneratedMaps(), 0);
}

TEST(Generation, TheQueueRunsTwoAtATimeAndKeepsItsOutcomes) {
    qor::testdata::TempFolder maps("qor-genmaps");
    auto gate = std::make_shared<Gate>();
    Generation g;
    g.setUp("DSC", 1, maps.path(), nullptr);
    g.buildFunction = stubBuild(gate);
    std::string why;
    for (const char* tag : {"a", "b", "c", "d", "e", "f", "g", "h"})
        ASSERT_TRUE(g.request(requestOf(g, tag), why)) << tag;
    EXPECT_FALSE(g.request(requestOf(g, "i"), why));
    EXPECT_EQ(why, "busy (8 builds asked for already)");
    waitUntil([&] { return gate->startedNow() == 2; });
    EXPECT_EQ(gate->startedNow(), 2);
    EXPECT_EQ(g.state("a"), "building");
    EXPECT_EQ(g.state("h"), "building");

    // Cancelling a running build frees its place at once; its worker is parked.
    const std::size_t parkedBefore = qor::modes::script::parkedBuildCount();
    EXPECT_TRUE(g.cancel("a"));
    EXPECT_FALSE(g.cancel("a"));
    EXPECT_EQ(qor::modes::script::parkedBuildCount(), parkedBefore + 1);
    waitUntil([&] { return gate->startedNow() == 3; });
    EXPECT_EQ(gate->startedNow(), 3);
    EXPECT_FALSE(g.request(requestOf(g, "b"), why));
    EXPECT_EQ(why, "building b already");
    ASSERT_TRUE(g.request(requestOf(g, "i"), why));

    // A queued map the host is about to read is built first, on this thread.
    gate->release();
    g.finishNow("dsc_1i", "Estate");
    EXPECT_TRUE(fs::exists(maps.path() / "DSC_1I" / "DSC_1I.map"));
    EXPECT_EQ(g.state("i"), "ready");

    // The map being played is not written over.
    waitUntil([&] {
        for (const auto& e : g.entries())
            if (e.started && e.future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return false;
        return true;
    });
    g.poll(nullptr, "DSC_1B");
    EXPECT_EQ(g.state("b"), "failed");
    EXPECT_FALSE(fs::exists(maps.path() / "DSC_1B"));
    EXPECT_TRUE(fs::exists(maps.path() / "DSC_1C" / "DSC_1C.qxz"));
    g.waitAll();
    EXPECT_FALSE(g.busy());
    qor::modes::script::drainParkedBuilds();
    EXPECT_EQ(qor::modes::script::parkedBuildCount(), 0u);
    EXPECT_FALSE(fs::exists(maps.path() / "DSC_1A"));

    // 65 outcomes: the first is forgotten.
    Generation many;
    many.setUp("DSC", 1, maps.path(), nullptr);
    many.buildFunction = stubBuild(gate, false);
    for (int i = 0; i < 65; ++i) {
        Generation::Request r;
        r.tag = "t" + std::to_string(i);
        r.name = "x";
        many.buildNow(r, "");
    }
    EXPECT_FALSE(many.state("t0"));
    EXPECT_EQ(many.state("t1"), "failed");
    EXPECT_EQ(many.outcomes().size(), 64u);
}

TEST(Generation, AStopWaitsForItsRunningBuildsAndWritesNothing) {
    qor::testdata::TempFolder maps("qor-genmaps");
    auto gate = std::make_shared<Gate>();
    Generation g;
    g.setUp("DSC", 1, maps.path(), nullptr);
    g.buildFunction = stubBuild(gate);
    std::string why;
    ASSERT_TRUE(g.request(requestOf(g, "a"), why));
    ASSERT_TRUE(g.request(requestOf(g, "b"), why));
    waitUntil([&] { return gate->startedNow() == 2; });
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate->release();
    });
    g.waitAll();
    opener.join();
    EXPECT_FALSE(g.busy());
    EXPECT_TRUE(fs::is_empty(maps.path()));
    EXPECT_FALSE(g.state("a"));
}

class RealBuild : public ::testing::Test {
protected:
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    void SetUp() override { qor::testdata::installTestKeyTable(); }

    static std::shared_ptr<const qor::modes::script::GenModules> modules(const std::string& source) {
        std::string error;
        auto made = qor::modes::script::makeGenModules({{"m", source}}, "t", error);
        EXPECT_TRUE(made) << error;
        return made;
    }
    Generation::Built module(const std::string& source, const std::string& params = {},
                             qor::modes::script::GenVm::Limits limits = qor::modes::script::kModuleBuildLimits) {
        Generation::Request r;
        r.tag = "a";
        r.name = "T_0A";
        r.module = "m";
        r.seed = 7;
        if (!params.empty()) {
            lua_State* L = luaL_newstate();
            EXPECT_EQ(luaL_dostring(L, ("return " + params).c_str()), 0);
            std::string error;
            EXPECT_TRUE(qor::modes::script::encodeValue(L, -1, r.params, error, qor::modes::script::storedValueLimits));
            lua_close(L);
        }
        return qor::modes::script::build(&things, modules(source), r, limits);
    }
};

TEST_F(RealBuild, ArenasAndModules) {
    Generation::Request r;
    r.arena = true;
    r.arenaParams.seed = 99;
    r.seed = 7;
    Generation::Built arena = qor::modes::script::build(&things, nullptr, r);
    ASSERT_TRUE(arena.ok) << arena.error;
    EXPECT_TRUE(arena.hasSpots);
    EXPECT_FALSE(arena.files.map.empty());
    EXPECT_FALSE(arena.files.qxz.empty());
    EXPECT_GT(arena.end.x, 0);
    // The request's seed decides: the same as an arena asked for with seed 7.
    r.arenaParams.seed = 1;
    EXPECT_EQ(qor::modes::script::build(&things, nullptr, r).files.map, arena.files.map);
    EXPECT_EQ(qor::modes::script::build(nullptr, nullptr, r).error, "no thing.bin");

    const char* echo = "return { build = function(p, w) w:ambient(100) return p end }";
    const char* seedOf = "return { build = function(p, w) return p.seed end }";
    struct Case {
        const char* source;
        std::string params;
        bool ok;
        std::string error;
    } cases[] = {
        {seedOf, "{ seed = 3 }", true, ""},
        {echo, "5", true, ""},
        {"return { build = function(p, w) end }", "", true, ""},
        {"return { build = function(p, w) local t = {} local x = t for i = 1, 17 do x.n = {} x = x.n end return t "
         "end }",
         "", false, "its result can't be kept: tables nested over 16 deep (or a cycle)"},
        {"return { build = function(p, w) return function() end end }", "", false, "its result can't be kept: "},
        {"return { nothing = 1 }", "", false, "mapgen"},
    };
    for (const Case& c : cases) {
        Generation::Built b = module(c.source, c.params);
        EXPECT_EQ(b.ok, c.ok) << c.source << " " << b.error;
        EXPECT_EQ(b.error.rfind(c.error, 0), 0u) << b.error;
        if (b.ok) {
            EXPECT_FALSE(b.files.map.empty());
        }
    }
    lua_State* L = luaL_newstate();
    Generation::Built seeded = module(seedOf, "{ seed = 3 }");
    ASSERT_TRUE(qor::modes::script::decodeValue(L, seeded.value.data(), seeded.value.size(),
                                                qor::modes::script::storedValueLimits));
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    Generation::Built number = module(echo, "5");
    ASSERT_TRUE(qor::modes::script::decodeValue(L, number.value.data(), number.value.size(),
                                                qor::modes::script::storedValueLimits));
    EXPECT_EQ(lua_tonumber(L, -1), 5);
    lua_close(L);
    EXPECT_TRUE(module("return { build = function(p, w) end }").value.empty());

    // An endless script stops at a short time guard; the thread's rounding
    // (round toward zero, as the host simulates) is as it was.
    const qor::RoundingScope truncating(true);
    const int before = qor::setTruncation(true); // -1: already truncating
    Generation::Built endless =
        module("return { build = function(p, w) while true do end end }", "", {1 << 26, 50, 60000000000});
    EXPECT_FALSE(endless.ok);
    EXPECT_NE(endless.error.find("its time guard was reached"), std::string::npos) << endless.error;
    EXPECT_EQ(qor::setTruncation(true), before);
}

TEST_F(RealBuild, ASpinningModuleEndsAtItsRequestsTimeOrItsStop) {
    const char* spin = "return { build = function(p, w) while true do end end }";
    const auto cpuMs = [] { return static_cast<double>(qor::modes::script::threadCpuNanos()) / 1e6; };
    Generation::Request r;
    r.tag = "a";
    r.name = "T_0A";
    r.module = "m";
    // A time of the request's own, below the builder's guard.
    r.milliseconds = 60;
    double start = cpuMs();
    Generation::Built timed = qor::modes::script::build(&things, modules(spin), r);
    EXPECT_LT(cpuMs() - start, 1000);
    EXPECT_NE(timed.error.find("its time guard was reached"), std::string::npos) << timed.error;

    // Stopped from another thread long before the builder's 20 s.
    r.milliseconds = 0;
    r.stop = std::make_shared<std::atomic<bool>>(false);
    std::thread stopper([stop = r.stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop->store(true);
    });
    const auto wall = std::chrono::steady_clock::now();
    Generation::Built stopped = qor::modes::script::build(&things, modules(spin), r);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - wall, std::chrono::seconds(5));
    EXPECT_FALSE(stopped.ok);
    EXPECT_NE(stopped.error.find("it was stopped before its end"), std::string::npos) << stopped.error;
}

// An arena build keeps to its request's stop as a module's does: one whose
// caller has stopped ends without a map, and the same request unstopped
// builds.
TEST_F(RealBuild, AnArenaBuildEndsWithItsCallersStop) {
    Generation::Request r;
    r.arena = true;
    r.seed = 7;
    r.stop = std::make_shared<std::atomic<bool>>(true);
    const Generation::Built stopped = qor::modes::script::build(&things, nullptr, r);
    EXPECT_FALSE(stopped.ok);
    EXPECT_TRUE(stopped.files.map.empty());
    EXPECT_NE(stopped.error.find("it was stopped before its end"), std::string::npos) << stopped.error;
    r.stop->store(false);
    EXPECT_TRUE(qor::modes::script::build(&things, nullptr, r).ok);
}

TEST_F(RealBuild, AStopEndsSpinningBuildsAndDropsQueuedOnes) {
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait);
        qor::testdata::TempFolder maps("qor-genmaps");
        Generation g;
        g.setUp("DSC", 1, maps.path(), &things);
        g.setModules(modules("return { build = function(p, w) while true do end end }"));
        std::string why;
        for (const char* tag : {"a", "b", "c"})
            ASSERT_TRUE(g.request(requestOf(g, tag), why)) << why;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto wall = std::chrono::steady_clock::now();
        if (wait)
            g.waitAll();
        else
            g.dropAll();
        qor::modes::script::drainParkedBuilds();
        EXPECT_LT(std::chrono::steady_clock::now() - wall, std::chrono::seconds(5));
        EXPECT_FALSE(g.busy());
        EXPECT_EQ(qor::modes::script::parkedBuildCount(), 0u);
        EXPECT_TRUE(fs::is_empty(maps.path()));
    }
}

// The configure table's host options, read from a table a plain Lua state
// makes.
TEST(ConfigureOptions, KeysChecksAndTexts) {
    Generation g;
    g.setUp("GEN", 0, {}, nullptr);
    struct Case {
        const char* table;
        std::string error;
    } cases[] = {
        {"{ quest = true, questMaps = 'A' }", "configure's questMaps is a list"},
        {"{ quest = true, questMaps = { 5, {} } }", "configure's questMaps lists maps' names or tags"},
        {"{ quest = true, questMaps = { '../x' } }", "configure's questMaps lists maps' names or tags"},
        {"{ quest = false, forceClass = 'knight' }", ""},
        {"{ quest = true, forceClass = 'Wizard' }", "configure's forceClass is warrior, wizard or conjurer"},
        {"{ serverName = '' }", "configure's serverName is 1-15 letters"},
        {"{ serverName = '0123456789abcdef' }", "configure's serverName is 1-15 letters"},
        {"{ serverName = 'a\\nb' }", "configure's serverName is 1-15 letters"},
        {"{ multiclass = 1 }", "configure's multiclass is true or false"},
        {"{ quest = 'yes' }", "configure's quest is true or false"},
    };
    lua_State* L = luaL_newstate();
    for (const Case& c : cases) {
        qor::server::GameHost::Options o;
        ASSERT_EQ(luaL_dostring(L, (std::string("return ") + c.table).c_str()), 0) << c.table;
        std::string error;
        try {
            qor::modes::script::readConfigureOptions(L, -1, o, g, "Estate");
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.table;
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
    }

    qor::server::GameHost::Options o;
    o.questScreens = 1;
    o.characterSaving = 1;
    std::string list =
        "{ quest = true, questScreens = true, forceClass = 'wizard', multiclass = true, "
        "monstersAlert = false, bookIsTheMod = true, serverName = '0123456789abcde', questMaps = { "
        "'A', 'b', ";
    for (int i = 0; i < 68; ++i)
        list += "'M" + std::to_string(i) + "', ";
    list += "} }";
    ASSERT_EQ(luaL_dostring(L, ("return " + list).c_str()), 0);
    o.monstersAlert = true;
    qor::modes::script::readConfigureOptions(L, -1, o, g, "Estate");
    ASSERT_EQ(o.questMaps.size(), 65u);
    EXPECT_EQ(o.questMaps[0], "Estate");
    EXPECT_EQ(o.questMaps[1], "A");
    EXPECT_EQ(o.questMaps[2], "GEN_0B");
    EXPECT_EQ(o.questMaps[64], "M61");
    EXPECT_TRUE(o.quest);
    EXPECT_EQ(o.questScreens, 1);
    EXPECT_EQ(o.characterSaving, 0);
    EXPECT_EQ(o.forceClass, 1);
    EXPECT_EQ(o.forcedClass, 1);
    EXPECT_TRUE(o.multiclass);
    EXPECT_FALSE(o.monstersAlert);
    EXPECT_TRUE(o.bookIsTheMod);
    EXPECT_FALSE(o.keepThingsOnDeath);
    EXPECT_EQ(o.gameName, "0123456789abcde");
    lua_close(L);
}

namespace natives {

using qor::server::GameHost;

using qor::modes::ServerContext;
using qor::modes::script::ModPackage;
using qor::modes::script::ScriptedMode;

constexpr const char* kScript = R"(
local mode = {}
local heard = {}
local cases = {
    nomodule = function() return qor.generate({ map = "a" }) end,
    capital = function() return qor.generate({ map = "A1", module = "m" }) end,
    long = function() return qor.generate({ map = "abcd", module = "m" }) end,
    nomap = function() return qor.generate({ module = "m" }) end,
    seed = function() return qor.generate({ map = "a", seed = 1.5, module = "m" }) end,
    bigseed = function() return qor.generate({ map = "a", seed = 4294967296, module = "m" }) end,
    players = function() return qor.generate({ map = "a", module = "m", minPlayers = 8, maxPlayers = 7 }) end,
    arenatrue = function() return qor.generate({ map = "a", arena = true }) end,
    params = function() return qor.generate({ map = "a", module = "m", params = function() end }) end,
    title = function() return qor.generate({ map = "a", module = "m", title = "a\nb" }) end,
    most = function() return qor.generate({ map = "c", module = "m", seed = "7", minPlayers = 8, ahead = false }) end,
    now = function() return qor.generate({ map = "f", module = "m", ahead = false }) end,
    written = function() return qor.generate({ map = "g", module = "m", ahead = false }) end,
    arena = function() return qor.generate({ map = "d", arena = {}, title = {}, module = {} }) end,
    ahead = function() return qor.generate({ map = "b", module = "m" }) end,
    states = function() return qor.generating("b"), qor.generating("B"), qor.mapName("a1"), qor.currentMap() end,
    badtag = function() return qor.mapName("1a") end,
    heard = function() return heard.b, heard.d end,
    nohook = function() mode.onGenerated = nil return qor.generate({ map = "e", module = "m" }) end,
}
function mode.onGenerated(tag, ok, result)
    heard[tag] = tostring(ok) .. " " .. tostring(result)
end
function mode.console(line)
    local f = cases[line]
    if not f then return nil end
    local out = table.pack(pcall(f))
    if not out[1] then return (string.gsub(tostring(out[2]), "^[%w/._]+:%d+: ", "")) end
    local texts = {}
    for i = 2, out.n do table.insert(texts, tostring(out[i])) end
    return table.concat(texts, " ")
end
return mode
)";

class GenerationNatives : public qor::server::test::HostTest {
protected:
    std::unique_ptr<ScriptedMode> mode;

    void SetUp() override {
        auto package = std::make_shared<ModPackage>();
        package->manifest.id = "testmod";
        package->manifest.name = "Test mod";
        package->manifest.mapPrefix = "DSC";
        package->readOverride = [](std::string_view path) -> std::optional<std::string> {
            if (path != "server/main.luau")
                return std::nullopt;
            return std::string(kScript);
        };
        ServerContext context;
        context.mapsFolder = folder.path();
        qor::modes::script::LuauVm::Limits limits = qor::modes::script::kModScriptLimits;
        limits.hardBudgetMs = 0;
        mode = std::make_unique<ScriptedMode>(package, context, limits);
        Generation& g = mode->impl().services.generation;
        // The stub tells the request's most players and its title back.
        g.buildFunction = [](const qor::things::ThingDb*, std::shared_ptr<const qor::modes::script::GenModules>,
                             Generation::Request r) {
            Generation::Built b;
            b.ok = r.tag != "e" && r.tag != "c" && r.tag != "f";
            b.error = std::to_string(r.seed) + " " + std::to_string(r.maxPlayers) + " " + r.title;
            if (r.tag == "f")
                b.error = std::to_string(r.milliseconds);
            b.hasSpots = r.arena;
            return b;
        };
        GameHost::Options o = baseOptions();
        mode->configure(o);
        start(std::move(o));
        mode->start(*host);
    }
    std::string run(const std::string& line) {
        auto reply = mode->console(*host, line);
        return reply && !reply->empty() ? reply->front() : "<not taken>";
    }
};

TEST_F(GenerationNatives, RequestsTheirRefusalsAndDeliveries) {
    const std::string tag =
        "qor.generate: map is a tag of 1-3 of a-z and 0-9, a letter first (its name "
        "DSC_<slot><TAG>, 8 letters at most)";
    const std::pair<const char*, std::string> cases[] = {
        {"nomodule", "qor.generate: module (a gen/ script's name) or arena (the arena builder's parameters)"},
        {"capital", tag},
        {"nomap", tag},
        {"long", "qor.generate: map is text of 1-3 letters"},
        {"seed", "qor.generate: seed is a whole number, 0-4294967295"},
        {"bigseed", "qor.generate: seed is a whole number, 0-4294967295"},
        {"players", "qor.generate: maxPlayers is a whole number, 8-32"},
        {"arenatrue", "qor.generate: module (a gen/ script's name) or arena (the arena builder's parameters)"},
        {"title", "qor.generate: title is text of 1-64 letters"},
        {"most", "false 7 8 Test mod"},
        {"badtag",
         "invalid argument #1 to 'mapName' (a tag (1-3 of a-z and 0-9, a letter first) of a mod with a "
         "mapPrefix)"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(run(line), expected) << line;
    EXPECT_EQ(run("params").rfind("qor.generate: params: ", 0), 0u) << run("params");
    // A build the script waits for runs in what is left of its own budget
    // (250 ms for a mod's scripts), not the builder's 20 s.
    const std::string waited = run("now");
    ASSERT_EQ(waited.rfind("false ", 0), 0u) << waited;
    const int ms = std::stoi(waited.substr(6));
    EXPECT_GT(ms, 0);
    EXPECT_LE(ms, 250);
    EXPECT_EQ(run("ahead"), "true");
    EXPECT_EQ(run("ahead"), "false building b already");
    EXPECT_EQ(run("arena"), "true");
    EXPECT_EQ(run("states"), "building nil DSC_0A1 arena");
    for (int i = 0; i < 200 && mode->impl().services.generation.busy(); ++i) {
        turn();
        mode->tick(*host, now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(run("heard").rfind("true nil true table", 0), 0u) << run("heard");
    EXPECT_EQ(run("states").rfind("ready nil", 0), 0u);
    // Without onGenerated a failure is reported.
    EXPECT_EQ(run("nohook"), "true");
    for (int i = 0; i < 200 && mode->impl().services.generation.busy(); ++i) {
        turn();
        mode->tick(*host, now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(mode->errors().empty());
    EXPECT_EQ(mode->errors().back(), "qor.generate e: 1 6 Test mod");
}

// A map built while the script waits is written on the host's thread: the
// time its files take is the calling script's own hold on the thread, as a
// native's file work is, not the machine's.
TEST_F(GenerationNatives, AWaitedBuildsFileWritesAreTheCallersWait) {
    Generation& g = mode->impl().services.generation;
    int writes = 0;
    g.writeFunction = [&](const fs::path&, std::string_view name, const qor::map::MapImages&) {
        EXPECT_EQ(name, "DSC_0G");
        ++writes;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
    const std::string written = run("written");
    EXPECT_EQ(written.rfind("true", 0), 0u) << written;
    EXPECT_EQ(writes, 1);
    EXPECT_GE(mode->impl().vm->lastCallWaitNs(), 50'000'000);
    // A build with nothing to write waits for nothing.
    run("now");
    EXPECT_LT(mode->impl().vm->lastCallWaitNs(), 50'000'000);
}

} // namespace natives

} // namespace

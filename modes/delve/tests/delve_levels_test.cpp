// Levels built ahead: every biome's levels on the fixture folder's things,
// and the level change taking a build, building on the spot or failing.
#include "modes/delve/delve_director.h"
#include "modes/delve/tests/delve_director_test_access.h"
#include "qor/core/program_log.h"

#include "modes/mapgen/biomes.h"
#include "qor/crypto/key_table.h"
#include "server/host/tests/host_fixture.h"
#include "server/world/world.h"
#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace qor::server {
namespace {

// Every biome the script may draw makes its seven first levels on the
// fixture's things: all seven rooms, a guardian's fork and a second act.
TEST(DelveFixtureLevels, EveryBiomeBuildsItsFirstSevenDepths) {
    qor::installKeyTable(qor::testdata::testKeyTable());
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    std::vector<std::string> failures;
    for (const qor::mapgen::Biome& biome : qor::mapgen::allBiomes()) {
        if (biome.weight <= 0)
            continue;
        const std::string name(biome.name);
        DelveAct act{1, name, {{{0}, {1}, {2}, {3}, {4}, {5}}}, {}};
        const std::array<DelveAct, 2> fork{DelveAct{2, name, {{{6}, {}, {}, {}, {}, {}}}, {}},
                                           DelveAct{2, "Dungeon", {}, {}}};
        for (int depth = 1; depth <= 7; ++depth) {
            DelvePlan plan;
            plan.depth = depth;
            plan.act = depth <= 6 ? act : fork[0];
            plan.act.path.assign(static_cast<std::size_t>((depth - 1) % 6 + 1), 0);
            if (depth == 6)
                plan.fork = fork;
            try {
                const DelveDirector::Built built = DelveDirector::buildLevel(&things, 11, plan);
                EXPECT_FALSE(built.images.map.empty()) << name << " " << depth;
            } catch (const std::exception& e) {
                failures.push_back(name + " depth " + std::to_string(depth) + ": " + e.what());
            }
        }
    }
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// The objective a level is made to have, through the script's table: the
// seals bring their orb pools, Swift its seconds, the rest stays.
TEST(DelveFixtureLevels, AForcedObjectiveComesWithWhatItNeeds) {
    DelveAct act{1, "Dungeon", {{{0}, {0}, {0}, {0}, {0}, {5}}}, {0}};
    DelveLevel level = DelveDirector::levelFor(act, 1, 7, nullptr);
    const std::size_t items = level.params.items.size();
    const DelveRoom room = level.room;
    DelveDirector::setObjective(level, DelveObjective::Seals);
    EXPECT_EQ(level.objective, DelveObjective::Seals);
    EXPECT_EQ(level.room, room);
    ASSERT_EQ(level.params.items.size(), items + 3);
    EXPECT_EQ(level.params.items.front(), "OrbPoolWithOrb");
    DelveDirector::setObjective(level, DelveObjective::Swift);
    EXPECT_EQ(level.objective, DelveObjective::Swift);
    EXPECT_EQ(level.objectiveSeconds, 90);
    EXPECT_EQ(level.params.title, "Vadov 1") << "a field past the mask stays";
}

// Levels made on two threads at once, each with its own borrowed rules.
TEST(DelveFixtureLevels, ObjectivesSetOnTwoThreadsAtOnce) {
    DelveAct act{1, "Dungeon", {{{0}, {0}, {0}, {0}, {0}, {5}}}, {0}};
    const DelveLevel base = DelveDirector::levelFor(act, 1, 7, nullptr);
    std::array<std::vector<DelveLevel>, 2> made;
    std::array<std::thread, 2> threads;
    for (std::size_t t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < 20; ++i) {
                DelveLevel level = base;
                DelveDirector::setObjective(level, t == 0 ? DelveObjective::Seals : DelveObjective::Swift);
                made[t].push_back(std::move(level));
            }
        });
    for (auto& t : threads)
        t.join();
    for (const DelveLevel& l : made[0]) {
        EXPECT_EQ(l.objective, DelveObjective::Seals);
        EXPECT_EQ(l.params.items.size(), base.params.items.size() + 3);
    }
    for (const DelveLevel& l : made[1]) {
        EXPECT_EQ(l.objective, DelveObjective::Swift);
        EXPECT_EQ(l.params.items.size(), base.params.items.size());
    }
}

namespace fs = std::filesystem;

// The level change on a real host's world, with the built-in script.
class DelveChangeTest : public test::HostTest {
protected:
    std::optional<DelveDirector> director;

    void SetUp() override { qor::installKeyTable(qor::testdata::testKeyTable()); }
    void TearDown() override {
        if (director)
            director->releaseBuilds()(true);
    }
    void make(const qor::things::ThingDb& db) {
        things = db;
        DelveDirector::Options o;
        o.mapsFolder = folder.path();
        o.biome = "Dungeon";
        director.emplace(things, o);
        start();
    }
    fs::path levelPath() const { return folder / "DEL_1" / "DEL_1.map"; }
};

TEST_F(DelveChangeTest, AWayWithNoBuildIsMadeHereAndOtherMapsAreLeftAlone) {
    make(qor::testdata::fixtureThingDb());
    World& w = host->world();
    // Any other map: not a level, nothing changes.
    EXPECT_FALSE(director->prepareLevel(folder / "DEL_LOB" / "DEL_LOB.map", w));
    EXPECT_EQ(director->depth(), 0);
    // No quest flag: depth 1 whatever the stage; no build was made, so the
    // level is made on this thread and written.
    w.flags &= ~0x1000u;
    w.questLevel = 4;
    ASSERT_EQ(DelveDirectorTestAccess::buildsHeld(*director), 0u);
    EXPECT_TRUE(director->prepareLevelGuarded(levelPath(), w));
    EXPECT_EQ(director->depth(), 1);
    EXPECT_EQ(director->deepest(), 1);
    EXPECT_EQ(DelveDirectorTestAccess::levelSerial(*director), 1u);
    EXPECT_TRUE(fs::exists(levelPath()));
    // The ways into depth 2 are building; the next change waits for its own.
    EXPECT_TRUE(DelveDirectorTestAccess::hasBuild(*director, 2, 0));
    w.flags |= 0x1000u;
    w.questLevel = 1;
    EXPECT_TRUE(director->prepareLevelGuarded(levelPath(), w));
    EXPECT_EQ(director->depth(), 2);
    EXPECT_FALSE(DelveDirectorTestAccess::hasBuild(*director, 2, 0));
    EXPECT_TRUE(DelveDirectorTestAccess::hasBuild(*director, 3, 0));
}

// Every attempt fails (the things lack the level's floors), on the worker
// and again here: the failure line, the run as it was, the old map kept.
TEST_F(DelveChangeTest, ALevelThatCannotBeMadeLeavesTheRunAndTheMap) {
    make(test::makeHostThings());
    World& w = host->world();
    fs::create_directories(levelPath().parent_path());
    { std::ofstream(levelPath()) << "old"; }
    director->buildAhead(1);
    const DelveAct before = director->act();
    std::string err;
    qor::setProgramLog([&err](const std::string& line) { err += line + "\n"; });
    EXPECT_FALSE(director->prepareLevelGuarded(levelPath(), w));
    qor::setProgramLog({});
    EXPECT_NE(err.find("DELVE LEVEL FAILURE: depth 1 not made (mapgen: "), std::string::npos) << err;
    EXPECT_NE(err.find("); the last map is loaded again\n"), std::string::npos) << err;
    EXPECT_EQ(director->depth(), 0);
    EXPECT_EQ(director->deepest(), 0);
    EXPECT_EQ(DelveDirectorTestAccess::runDeepest(*director), 0);
    EXPECT_EQ(DelveDirectorTestAccess::levelSerial(*director), 0u);
    EXPECT_EQ(director->act(), before);
    EXPECT_TRUE(director->finishedActs().empty());
    std::ifstream in(levelPath());
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "old");
}

TEST_F(DelveChangeTest, GateVotesReleasesAndRetiring) {
    make(qor::testdata::fixtureThingDb());
    // An empty release has nothing to wait for.
    EXPECT_FALSE(director->releaseBuilds()(false));
    // Three players; the exits they went out by, against gates 900 and 901.
    World& w = host->world();
    std::vector<PlayerData*> players;
    for (const std::u16string name : {u"A", u"B", u"C"}) {
        test::TestClient& c = join(name);
        arrive(c);
        HostedPlayer* h = hosted(c);
        ASSERT_NE(h, nullptr);
        ServerObject* unit = host->playerObject(h->peer);
        ASSERT_TRUE(unit && unit->playerData);
        players.push_back(&*unit->playerData);
    }
    const struct {
        std::array<std::uint32_t, 3> exits;
        std::int32_t taken;
        int way;
    } cases[] = {
        {{901, 901, 900}, 0, 1}, // most to the right
        {{900, 901, 0}, 1, 1},   // a tie goes to the first gate taken
        {{0, 0, 0}, -1, 0},      // nobody through, no gate taken: the left
        {{0, 0, 0}, 1, 1},       // nobody through counts as a tie
        {{900, 900, 7}, 1, 0},   // another exit is no vote
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < 3; ++i)
            players[i]->exitMark = c.exits[i];
        director->setGates({900, 901}, c.taken);
        EXPECT_EQ(director->countGateVotes(w), c.way) << c.exits[0] << " " << c.exits[1] << " " << c.exits[2];
    }
    // Retiring running builds does not wait for them.
    director->buildAhead(1);
    const auto began = std::chrono::steady_clock::now();
    director->retireBuilds();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(5));
    EXPECT_EQ(DelveDirectorTestAccess::buildsHeld(*director), 0u);
    const auto release = director->releaseBuilds();
    release(true);
    EXPECT_FALSE(release(false));
}

} // namespace
} // namespace qor::server

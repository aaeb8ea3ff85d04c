// A Tide run on a real game host: the fixture's arena written by the
// director and loaded, players in the host's table, and host frames run.
#include "modes/tide/tide_director.h"

#include "modes/common/tests/watcher_fixture.h"
#include "modes/tide_data/tide_data.h"

#include "server/world/player_data.h"
#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

class TideArenaRunTest : public qor::modes::test::WatchersTest {
protected:
    std::vector<std::string> lines;
    std::unique_ptr<TideDirector> director;

    void SetUp() override {
        things = qor::testdata::fixtureThingDb();
        qor::testdata::installTestKeyTable();
        TideDirector::Options o;
        o.folder = folder / "maps";
        o.biome = "Dungeon";
        o.dawnSeconds = 15;
        o.guardianSeconds = 6;
        o.onFailure = [this](const std::string& line) { lines.push_back(line); };
        director = std::make_unique<TideDirector>(things, o);
        ASSERT_TRUE(director->mapChange("ZUD_1"));
        GameHost::Options h = baseOptions();
        h.gameFlags = 2; // a quest, as the lobby's "startSoloQuest" makes it
        host = std::make_unique<GameHost>(things, folder / "maps" / "ZUD_1" / "ZUD_1.map", h);
        ASSERT_EQ(host->mapName.find("ZUD_1"), 0u) << host->mapName;
    }
    // A quest character of that class on the host at that number.
    ServerObject* addRunner(std::uint8_t peer, const std::u16string& name, std::uint8_t playerClass = 0) {
        const Bytes accept = qor::net::encodeToBytes(acceptFor(name, playerClass, true));
        host->handleClientMessages(peer, accept.data(), accept.size());
        const Bytes ready{0xAD, 0xC0};
        host->handleClientMessages(peer, ready.data(), ready.size());
        return host->playerObject(peer);
    }
    // One host frame, then the director's.
    void step() {
        host->frame(now += 34);
        director->tick(*host);
    }
    std::string firstLine() const { return lines.empty() ? "" : lines[0]; }
};

TEST_F(TideArenaRunTest, TwentySecondsOfARunWithoutAScriptFailure) {
    ServerObject* ann = addRunner(1, u"Ann", 0);
    ServerObject* bob = addRunner(2, u"Bob", 1);
    ASSERT_TRUE(ann && bob);
    const float x = ann->x, y = ann->y;
    step();
    EXPECT_EQ(director->phase, 2);
    EXPECT_EQ(director->arenaBegun, director->arenaBuilds) << "the stage began";
    EXPECT_NE(director->stageStart, 0u);
    ASSERT_EQ(director->runners.size(), 2u);
    for (const auto& [key, r] : director->runners)
        EXPECT_FALSE(r.weapons.empty()) << key << ": made ready with its first weapon";
    EXPECT_EQ(director->prepared.size(), 2u);
    bool guardian = false, spawned = false;
    for (int i = 0; i < 600 && lines.empty(); ++i) {
        // Keep the players standing where they began, as if they walked about.
        ann->x = x;
        ann->y = y;
        step();
        spawned = spawned || !director->horde.members.empty();
        guardian = guardian || director->guardianCame;
    }
    EXPECT_TRUE(lines.empty()) << firstLine();
    EXPECT_TRUE(spawned) << "the tide came";
    EXPECT_TRUE(guardian) << "the guardian was called at 6 s";
    EXPECT_GT(director->stageSeconds(host->world().frame), 15u);
    EXPECT_EQ(director->guardianName, "Horrendous") << "the Dungeon's";
    EXPECT_EQ(director->guardianId, 0u) << "a guardian the fixture lacks comes with no object, and not again";
    for (const auto& [key, r] : director->runners)
        EXPECT_GT(r.weapons[0].readyAt, director->stageStart) << key << ": its weapon fired and waits again";
    EXPECT_EQ(host->options.gameName, director->listedName(16)) << "listed with the run's minutes";
    std::printf("creatures %zu, gems %zu, xp %d/%d, guardian %s, damage %g\n", director->horde.members.size(),
                director->gems.items.size(), director->runners.begin()->second.xp,
                std::next(director->runners.begin())->second.xp, director->guardianName.c_str(),
                static_cast<double>(host->world().questDamageFactor));
}

} // namespace
} // namespace qor::server::test

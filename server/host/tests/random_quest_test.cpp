// A quest driven at random: exits, warp gates, deaths, leaves, joins and
// ankhs over many stages. Whatever happens, lives and stages stay in range
// and the quest's bookkeeping agrees with itself.

#include "server/host/tests/quest_fixture.h"

#include "server/host/observers.h"
#include "server/host/quest_exits.h"
#include "server/host/quest_lives.h"
#include "server/host/quest_stages.h"
#include "server/host/spell_grants.h"

#include "qor/core/random.h"

#include <cmath>

namespace qor::server::test {
namespace {

class RandomQuestTest : public QuestTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(RandomQuestTest, LivesAndStagesStayInRange) {
    startQuest();
    QuestMapList maps;
    for (const char* n : {"a.map", "b.map", "c.map", "d.map", "e.map", "f.map", "g.map"})
        maps.entries.push_back({n, static_cast<std::int32_t>(maps.entries.size()), 0, 0});
    w().questRun.maps = maps;
    std::minstd_rand dice(GetParam());
    host->simulation().rng.seed(GetParam());

    std::vector<ServerObject*> players;
    for (std::uint8_t s = 0; s < 7; ++s) {
        ServerObject& p = player(s, s % 3);
        p.playerData->stateFlags |= 0x10;
        players.push_back(&p);
    }
    Fight f = ctx();
    startQuestGame(f);
    startQuestStage(f, "a.map");
    ASSERT_EQ(questPlayerCount(w()), 6u);

    std::vector<ServerObject*> ankhs;
    for (int i = 0; i < 3; ++i)
        ankhs.push_back(&object("Ankh", 100.0f + 50 * i, 100));
    const std::int32_t maxLives = 5;
    std::uint32_t highest = w().questStage;
    int stagesStarted = 0, gameOvers = 0, warps = 0;

    for (int step = 0; step < 3000; ++step) {
        f.frame += 1 + static_cast<std::uint32_t>(qor::uniformInt(dice, 0, 20));
        ServerObject& p = *players[static_cast<std::size_t>(qor::uniformInt(dice, 0, 6))];
        PlayerData& pd = *p.playerData;
        switch (qor::uniformInt(dice, 0, 9)) {
            case 0:
            case 1:
                if (pd.questState == 1 && !pd.exitMark && !pd.warpMark) {
                    gameOvers += pd.extraLives == 0;
                    questPlayerDied(f, p);
                }
                break;
            case 2:
                pickUpAnkh(f, *ankhs[static_cast<std::size_t>(qor::uniformInt(dice, 0, 2))], &p);
                break;
            case 3:
                if (pd.questState == 1 && !pd.exitMark) {
                    ServerObject& exit = object("QuestExit");
                    playerEntersExit(f, exit, p);
                }
                break;
            case 4:
                if (pd.questState == 1 && !pd.warpMark) {
                    ServerObject& gate = object("WarpGate");
                    playerEntersExit(f, gate, p);
                }
                break;
            case 5:
                if (pd.questState != 0)
                    questPlayerLeaving(f, p);
                break;
            case 6:
                if (pd.questState == 0 && questHasRoom(w())) {
                    pd.questState = 1;
                    joinQuest(f, p);
                }
                break;
            case 7:
                questTimeUp(f);
                break;
            default:
                questFrame(f);
                break;
        }
        // The host changes the map when one is asked for: the next stage starts.
        if (w().nextMapName) {
            const std::string next = *w().nextMapName;
            w().nextMapName.reset();
            for (ServerObject* q : players)
                if (q->playerData->stateFlags & 0x1)
                    backIntoPlay(f, *q);
            warps += w().questRun.warped;
            startQuestStage(f, next);
            ++stagesStarted;
            announceQuestStage(f);
        }
        questDifficultyTick(f);

        for (ServerObject* q : players) {
            const std::int32_t lives = q->playerData->extraLives;
            ASSERT_GE(lives, 0) << "step " << step;
            ASSERT_LE(lives, maxLives) << "step " << step;
            ASSERT_LE(q->playerData->questState, 1u);
        }
        ASSERT_LE(questPlayerCount(w()), 6u);
        ASSERT_GE(w().questRun.variant, 0);
        ASSERT_LE(w().questRun.variant, 2);
        // A stage moves on by one, jumps to a warp target, or starts over at 0 or 1.
        const std::uint32_t stage = w().questStage;
        ASSERT_TRUE(stage <= highest + 1 || stage == warpTargetStage(highest) || stage == warpTargetStage(highest) - 1)
            << "step " << step << ": " << highest << " to " << stage;
        highest = stage;
        ASSERT_FALSE(std::isnan(w().questRun.difficulty));
        ASSERT_GE(w().creatureHealthFactor, 0.0f);
        ASSERT_LE(w().creatureHealthFactor, 4.0f);
    }
    // The run went through stages, game overs and warps, not around them.
    EXPECT_GT(stagesStarted, 20);
    EXPECT_GT(gameOvers, 5);
    EXPECT_GT(warps, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomQuestTest, ::testing::Values(1u, 2u, 3u, 17u, 99u));

} // namespace
} // namespace qor::server::test

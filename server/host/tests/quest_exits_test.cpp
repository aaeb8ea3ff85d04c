// Quest exits, the countdown, warp gates, soul gates and the stage's messages.

#include "server/host/tests/quest_fixture.h"

#include "server/host/quest_exits.h"
#include "server/host/quest_stages.h"

namespace qor::server::test {
namespace {

class QuestExitsTest : public QuestTest {
protected:
    void withMaps() {
        QuestMapList maps;
        for (const char* n : {"alpha.map", "beta.map", "gamma.map"})
            maps.entries.push_back({n, static_cast<std::int32_t>(maps.entries.size()), 0, 0});
        w().questRun.maps = maps;
    }
};

TEST_F(QuestExitsTest, TwoPlayersTheFirstOutStartsHalfTheCountdownTheSecondChangesTheMap) {
    startQuest();
    withMaps();
    ServerObject& a = player(0);
    ServerObject& b = player(1);
    ServerObject& exit = object("QuestExit", 800, 800);
    setQuestStage(w(), 3);
    Fight f = ctx();
    playerEntersExit(f, exit, a);
    EXPECT_EQ(a.playerData->exitMark, exit.id);
    EXPECT_EQ(a.playerData->highestStage, 4u);
    EXPECT_EQ(a.playerData->questTallies.exits, 1u);
    EXPECT_TRUE(a.playerData->stateFlags & 0x1) << "the player out watches";
    EXPECT_EQ(w().timerState, 1);
    EXPECT_EQ(w().timeLimitEnd, f.frame + 30 * 30) << "60 s less the half already out";
    EXPECT_FALSE(w().nextMapName);
    EXPECT_FALSE(w().questRun.nextMap.empty());
    EXPECT_EQ(queued(0xF0, 0x14).size(), 1u);
    EXPECT_EQ(queued(0xA9, 0x12).size(), 1u);

    playerEntersExit(f, exit, b);
    ASSERT_TRUE(w().nextMapName);
    EXPECT_EQ(*w().nextMapName, w().questRun.nextMap);
}

TEST_F(QuestExitsTest, AWarpFromSevenMakesNineThenTheStageStartMakesTen) {
    startQuest();
    withMaps();
    ServerObject& a = player(0);
    a.playerData->highestStage = 10; // reached the target once
    ServerObject& gate = object("WarpGate", 800, 800);
    setQuestStage(w(), 7);
    Fight f = ctx();
    playerEntersExit(f, gate, a);
    EXPECT_EQ(a.playerData->warpMark, gate.id);
    EXPECT_EQ(w().questStage, 9u);
    EXPECT_EQ(w().questRun.warped, 1);
    ASSERT_TRUE(w().nextMapName);
    startQuestStage(f, "beta.map");
    EXPECT_EQ(w().questStage, 10u);
    // The briefing tells of the warp and clears it.
    announceQuestStage(f);
    const auto briefings = queued(0xF0, 13);
    ASSERT_EQ(briefings.size(), 1u);
    EXPECT_EQ(briefings[0].size(), 69u);
    EXPECT_EQ(briefings[0][2], 10);
    EXPECT_EQ(briefings[0][4] & 1, 1);
    EXPECT_EQ(w().questRun.warped, 0);
}

TEST_F(QuestExitsTest, ASoloPlayerInAWarpGateBeforeAnyoneReachedTheTargetIsSentBack) {
    startQuest();
    withMaps();
    ServerObject& a = player(0);
    ServerObject& gate = object("WarpGate", 800, 800);
    gate.exitPointX = 300;
    gate.exitPointY = 320;
    setQuestStage(w(), 2);
    Fight f = ctx();
    playerEntersExit(f, gate, a);
    EXPECT_EQ(w().questStage, 2u) << "no warp without the target stage reached";
    for (std::uint32_t dt : {29u, 30u}) {
        f.frame = w().questRun.lastWarpEntry + dt;
        questFrame(f);
        EXPECT_EQ(a.playerData->warpMark != 0, dt == 29) << dt;
    }
    EXPECT_TRUE(informs(queued(0xA9, 0x0F, a.id), "Gauntlet.c:WarpRestrictedSolo"));
    EXPECT_FALSE(a.playerData->stateFlags & 0x1) << "back in play";
}

TEST_F(QuestExitsTest, ASoulGateSwitchesTheWarpGatesOffAndBringsBackWhoStandsInOne) {
    startQuest();
    ServerObject& a = player(0);
    ServerObject& b = player(1);
    ServerObject& gate = object("WarpGate", 800, 800);
    ServerObject& soul = object("Ankh", 200, 200);
    Fight f = ctx();
    f.frame += 100; // a touch at frame 0 would count as none
    setWarpGates(f, true);
    playerEntersExit(f, gate, a);
    ASSERT_NE(a.playerData->warpMark, 0u);
    soulGateCollide(f, soul, &b);
    EXPECT_EQ(a.playerData->warpMark, 0u);
    EXPECT_EQ(w().warpOpen, 0);
    EXPECT_EQ(b.playerData->soulGate, soul.id);
    EXPECT_EQ(w().questRun.soulGateClock, f.frame);
    EXPECT_TRUE(informs(queued(0xA9, 0x0F, b.id), "objcoll.c:SoulGateCollide"));
    // The party's respawn point is near the gate touched last.
    const auto at = soulGateRespawnPoint(f, a);
    ASSERT_TRUE(at);
    EXPECT_LE(std::hypot(at->first - soul.x, at->second - soul.y), 61.0f);
}

TEST_F(QuestExitsTest, TheLastPlayerLeavingStartsTheQuestOver) {
    startQuest();
    withMaps();
    ServerObject& a = player(0);
    ServerObject& key = object("SilverKey");
    a.inventory.push_back(key.id);
    key.holderId = a.id;
    setQuestStage(w(), 6);
    Fight f = ctx();
    questPlayerLeaving(f, a);
    EXPECT_EQ(a.playerData->questState, 0u);
    EXPECT_EQ(w().questStage, 0u);
    EXPECT_TRUE(w().nextMapName);
    EXPECT_FALSE(key.deleted) << "a key goes to the ground, not away";
    EXPECT_EQ(key.holderId, 0u);
}

TEST_F(QuestExitsTest, TheLevelWonTableListsAtMostSix) {
    startQuest();
    for (std::uint8_t s = 0; s < 7; ++s) {
        ServerObject& p = player(s);
        p.playerData->questTallies = {10u + s, 1, 2, 0, 3, 0, 0, 0, 0};
    }
    setQuestStage(w(), 3);
    const ServerObject* first = w().playersBySlot()[0];
    const Bytes m = levelWonMessage(w(), *first);
    ASSERT_EQ(m.size(), 90u);
    EXPECT_EQ(m[4], 3) << "the recipient's stage";
    EXPECT_EQ(m[6] | m[7] << 8, static_cast<int>(first->id));
    EXPECT_EQ(m[6 + 8], 10) << "kills of the first";
    EXPECT_EQ(m[6 + 5 * 14 + 8], 15) << "the sixth entry";
    // With seven taking part each scores the share of the best.
    const std::uint32_t score = questScore(w(), *first);
    EXPECT_EQ(m[6 + 10] | m[6 + 11] << 8 | m[6 + 12] << 16 | m[6 + 13] << 24, static_cast<int>(score));
    EXPECT_GT(score, 0u);
    EXPECT_LE(score, 999'999'999u);
}

TEST_F(QuestExitsTest, TheStageOpensWithItsBriefingTheTableOrTheFade) {
    struct Case {
        std::uint8_t briefings;
        std::uint32_t stage;
        std::uint8_t warped;
        int subCode;   // the briefing sent for all, -1 none
        bool levelWon; // the table of the stage won, to each player taking part
        bool fade;
    };
    for (const Case c : {Case{1, 1, 0, 14, false, false}, Case{1, 4, 0, 13, true, false},
                         Case{1, 10, 1, 13, false, false}, Case{0, 4, 0, -1, false, true}}) {
        SCOPED_TRACE(::testing::Message() << "briefings " << int{c.briefings} << " stage " << c.stage);
        startQuest();
        ServerObject& a = player(0);
        player(1);
        // Its character file is still on its way: it gets the table but is not saved.
        player(2).playerData->loading = 1;
        a.playerData->questTallies.kills = 9;
        w().questRun.briefings = c.briefings;
        w().questRun.warped = c.warped;
        int saves = 0;
        w().questRun.characterSaving = 1;
        w().questRun.savePlayer = [&](World&, ServerObject&) { ++saves; };
        setQuestStage(w(), c.stage);
        Fight f = ctx();
        announceQuestStage(f);
        EXPECT_EQ(queued(0xF0, 14).size() + queued(0xF0, 13).size(), c.subCode < 0 ? 0u : 1u);
        if (c.subCode >= 0) {
            EXPECT_EQ(queued(0xF0, c.subCode).size(), 1u);
        }
        EXPECT_EQ(queued(0xF0, 12).size(), c.levelWon ? 3u : 0u);
        EXPECT_EQ(queued(0xE4).size(), c.fade ? 1u : 0u);
        EXPECT_EQ(saves, c.levelWon || c.fade ? 2 : 0);
        EXPECT_EQ(a.playerData->questTallies.kills, 0u) << "tallies start afresh";
        EXPECT_EQ(a.playerData->questTallies.stage, c.stage);
        EXPECT_EQ(w().questRun.warped, 0);
    }
}

TEST_F(QuestExitsTest, TimeUpMovesOnAndCountsTheStayersOut) {
    startQuest();
    ServerObject& a = player(0);
    ServerObject& b = player(1);
    b.playerData->exitMark = 77;
    w().questRun.nextMap = "beta.map";
    w().timerState = 1;
    w().timeLimitEnd = 5;
    Fight f = ctx();
    f.frame = 10;
    // The world timer's end reaches the quest through the host's team rules.
    w().seams->team->checkGameEnd(f);
    ASSERT_TRUE(w().nextMapName);
    EXPECT_EQ(*w().nextMapName, "beta.map");
    EXPECT_EQ(a.playerData->questTallies.exits, 1u);
    EXPECT_EQ(b.playerData->questTallies.exits, 0u);
    EXPECT_EQ(w().timerState, 0);
    EXPECT_TRUE(informs(queued(0xA9, 0x0F, 0), "chklimit.c:AutoExitToNextMap"));
}

TEST_F(QuestExitsTest, WarpGatesCloseFromTheCutoffStageAndDifficultyIsCheckedEveryFiveSeconds) {
    startQuest();
    player(0);
    for (const auto& [before, open] : std::vector<std::pair<std::uint32_t, bool>>{{18, true}, {19, false}}) {
        setQuestStage(w(), before);
        Fight f = ctx();
        startQuestStage(f, "x.map");
        EXPECT_EQ(w().warpOpen != 0, open) << before + 1;
    }
    ServerObject& ghoul = object("Ghoul");
    player(1); // a second player raises the difficulty
    Fight f = ctx();
    f.frame = 149;
    questDifficultyTick(f);
    EXPECT_EQ(ghoul.maxHealth, 50);
    f.frame = 150;
    questDifficultyTick(f);
    EXPECT_GT(ghoul.maxHealth, 50);
}

} // namespace
} // namespace qor::server::test

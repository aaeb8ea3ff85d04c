// Quest stages: bosses, the one exit kept, generators, loot and difficulty.

#include "server/host/tests/quest_fixture.h"

#include "server/host/quest_stages.h"

#include "qor/core/random.h"

#include <cmath>
#include <limits>
#include <set>

namespace qor::server::test {
namespace {

class QuestStagesTest : public QuestTest {};

TEST_F(QuestStagesTest, BossesComeAtStageFiveAlwaysAndNeverAtStageFour) {
    struct Case {
        std::uint32_t stageBefore; // the stage start adds one
        bool bosses;
    };
    // Stage 5 always; 4 never; 6 is even and below "MinionsAlwaysStage" (10);
    // 10 and above always.
    for (const Case c : {Case{3, false}, Case{4, true}, Case{5, false}, Case{9, true}, Case{11, true}}) {
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(::testing::Message() << "stage " << c.stageBefore + 1 << " seed " << seed);
            startQuest();
            host->simulation().rng.seed(seed);
            player(0);
            w().mapPlacedIds.push_back(object("DodarizMarker", 600, 600).id);
            w().mapPlacedIds.push_back(object("NecromancerMarker", 700, 600).id);
            setQuestStage(w(), c.stageBefore);
            Fight f = ctx();
            startQuestStage(f, "quest.map");
            EXPECT_EQ(w().questStage, c.stageBefore + 1);
            EXPECT_EQ(w().questRun.bossesOn != 0, c.bosses);
            EXPECT_EQ(count("Dodariz"), c.bosses ? 1u : 0u);
            if (!c.bosses) {
                EXPECT_EQ(count("Necromancer"), 0u);
            }
            // Markers never stay.
            EXPECT_EQ(count("DodarizMarker") + count("NecromancerMarker"), 0u);
        }
    }
}

TEST_F(QuestStagesTest, DodarizComesAtTheDrawnMarkerInTheMapsOrder) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        startQuest();
        // The map lists the markers the other way round from their ids.
        ServerObject& west = object("DodarizMarker", 300, 300);
        ServerObject& east = object("DodarizMarker", 900, 300);
        ASSERT_LT(west.id, east.id);
        w().mapPlacedIds.push_back(east.id);
        w().mapPlacedIds.push_back(west.id);
        setQuestStage(w(), 5); // bosses always come, without a draw
        host->simulation().rng.seed(seed);
        std::minstd_rand draws = host->simulation().rng;
        const int j = qor::uniformInt(draws, 1, 2);
        Fight f = ctx();
        const std::vector<std::uint32_t> bosses = setUpQuestMap(f, 0);
        ASSERT_EQ(bosses.size(), 1u);
        const ServerObject* boss = w().objectById(bosses[0]);
        ASSERT_NE(boss, nullptr);
        EXPECT_NEAR(boss->x, j == 1 ? 900 : 300, 1) << "the " << j << ". marker of the map";
    }
}

TEST_F(QuestStagesTest, ABossHasScaledHealthAndItsSpells) {
    startQuest();
    Fight f = ctx();
    w().creatureHealthFactor = 2.5f;
    const std::uint32_t id = spawnQuestBoss(f, true, 600, 600);
    ServerObject* boss = w().objectById(id);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->maxHealth, 1000);
    EXPECT_EQ(boss->health, 1000);
    ASSERT_TRUE(boss->monsterData);
    EXPECT_FLOAT_EQ(boss->monsterData->aggression, 0.83f);
    EXPECT_EQ(boss->monsterData->spellLevel, 3u);
    // It starts on guard where it stands, not idle.
    EXPECT_EQ(boss->monsterData->initialAction, ai::ACTION_GUARD);
    EXPECT_FLOAT_EQ(boss->monsterData->resumeLevel, 0.85f);
    // A factor below 1 never makes a boss weaker than its record.
    w().creatureHealthFactor = 0.2f;
    EXPECT_EQ(w().objectById(spawnQuestBoss(f, false, 600, 600))->maxHealth, 200);
}

TEST_F(QuestStagesTest, ABossGuardsItsMarkerOnceTheWorldRuns) {
    startQuest();
    Fight f = ctx();
    ServerObject* boss = w().objectById(spawnQuestBoss(f, true, 600, 600));
    ASSERT_NE(boss, nullptr);
    ASSERT_TRUE(boss->monsterData);
    const std::uint32_t id = boss->id;
    std::uint32_t now = 0;
    for (int i = 0; i < 10; ++i)
        host->frame(now += 34);
    boss = w().objectById(id);
    ASSERT_NE(boss, nullptr);
    // Its mind is set up from the guard start: it holds its ground where it
    // came, instead of idling.
    EXPECT_EQ(boss->monsterData->setUpDone, 1);
    EXPECT_TRUE(aiHasAction(*boss, ai::ACTION_GUARD));
    EXPECT_NEAR(boss->monsterData->homeX, 600, 1);
    EXPECT_NEAR(boss->monsterData->homeY, 600, 1);
}

TEST_F(QuestStagesTest, ThreeExitsKeepOneAndOneExitIsKeptWithoutADraw) {
    for (int exits : {1, 3}) {
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(::testing::Message() << exits << " exits, seed " << seed);
            startQuest();
            // Only map-placed objects are walked for the keep: place them as the map does.
            for (int i = 0; i < exits; ++i) {
                ServerObject& e = object("QuestExit", 300.0f + 100 * i, 300);
                w().mapPlacedIds.push_back(e.id);
            }
            host->simulation().rng.seed(seed);
            const std::minstd_rand before = host->simulation().rng;
            Fight f = ctx();
            setUpQuestMap(f, 0);
            EXPECT_EQ(count("QuestExit"), 1u);
            if (exits == 1) {
                EXPECT_EQ(host->simulation().rng, before) << "no draw for a single exit";
            }
        }
    }
}

TEST_F(QuestStagesTest, GeneratorsWithoutTemplatesGoAndHardcoreCountsSaturate) {
    startQuest();
    ServerObject& empty = object("GhoulGenerator", 300, 300);
    empty.generatorData.make();
    ServerObject& zombies = object("GhoulGenerator", 400, 300);
    GeneratorData& d = zombies.generatorData.make();
    auto zombie = std::make_shared<ServerObject>();
    zombie->typeAtom = handlerAtom("Zombie");
    d.templates[1].push_back({zombie, {}});
    d.limitSlots[1] = 0; // "high": 100, doubled at a hard-core stage to 200
    setQuestStage(w(), 8);
    Fight f = ctx();
    setUpQuestMap(f, 1);
    EXPECT_TRUE(empty.deleted);
    EXPECT_FALSE(zombies.deleted);
    EXPECT_EQ(d.mostAlive, 200);
    // The generator takes its monster's look.
    EXPECT_EQ(atomName(zombies.typeAtom), "ZombieGenerator");

    // Doubling 128 or more saturates instead of wrapping to fewer monsters.
    EXPECT_EQ(doubledMostAlive(100), 200);
    EXPECT_EQ(doubledMostAlive(128), 255);
    EXPECT_EQ(doubledMostAlive(255), 255);
}

TEST_F(QuestStagesTest, DifficultyFollowsStageAndPlayers) {
    startQuest();
    player(0);
    player(1);
    setQuestStage(w(), 4);
    updateQuestDifficulty(w());
    EXPECT_FLOAT_EQ(w().questRun.difficulty, 6.0f);
    applyQuestDifficulty(w(), &things, {});
    EXPECT_FLOAT_EQ(w().playerDamageFactor, 1.5f);    // 1 + 0.1 * 5
    EXPECT_FLOAT_EQ(w().creatureHealthFactor, 2.25f); // 1 + 0.25 * 5
}

TEST_F(QuestStagesTest, RescaleSkipsTheHurtCapsGeneratorsAndSaturatesHealth) {
    startQuest();
    ServerObject& whole = object("Ghoul", 300, 300);
    ServerObject& hurt = object("Ghoul", 400, 300);
    hurt.health = 10;
    ServerObject& generator = object("GhoulGenerator", 500, 300);
    w().questRun.difficulty = 5; // health factor 2
    applyQuestDifficulty(w(), &things, {});
    EXPECT_EQ(whole.maxHealth, 100);
    EXPECT_EQ(whole.health, 100);
    ASSERT_TRUE(whole.monsterData);
    EXPECT_EQ(whole.monsterData->healthHistory[0], 100);
    EXPECT_EQ(hurt.health, 10);
    EXPECT_EQ(generator.maxHealth, 500); // 600 capped at "GeneratorMaxHealth"

    // Health beyond 16 bits saturates, and a factor of 0 still leaves 1.
    for (const auto& [value, expected] :
         std::vector<std::pair<double, int>>{{70000.0, 65535},
                                             {65536.0, 65535},
                                             {0.0, 1},
                                             {0.4, 1},
                                             {123.9, 123},
                                             {-5.0, 5},
                                             {std::numeric_limits<double>::quiet_NaN(), 1},
                                             {std::numeric_limits<double>::infinity(), 65535}}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(saturatedHealth(value), expected);
    }
    w().questRun.difficulty = 1e9f; // the cap: factor 4
    ServerObject& big = object("Dodariz", 300, 300);
    big.health = big.maxHealth = 60000;
    applyQuestDifficulty(w(), &things, {});
    EXPECT_EQ(big.maxHealth, 1600) << "scaled from its record, not its current health";
}

TEST_F(QuestStagesTest, TheStagesLootIsPlaced) {
    startQuest();
    player(0);
    ServerObject& marker = object("RewardMarker", 640, 640);
    marker.rewardData.make().kinds = 0x80; // may give the extra life
    w().mapPlacedIds.push_back(marker.id);
    Fight f = ctx();
    startQuestStage(f, "quest.map");
    EXPECT_EQ(count("Ankh"), 1u);
    EXPECT_TRUE(marker.deleted);
}

TEST_F(QuestStagesTest, TheMapListNeverPicksTheCurrentItsGroupOrARecentMap) {
    QuestMapList list;
    for (int i = 0; i < 8; ++i)
        list.entries.push_back({"m" + std::to_string(i) + ".map", i < 2 ? 0 : i, 0, 0});
    list.reset();
    std::minstd_rand rng(3);
    // Right after a reset any map may come.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(*list.pick(rng));
    EXPECT_EQ(seen.size(), 8u);

    list.markPlayed("M0.MAP"); // case ignored; m1 shares its group
    EXPECT_EQ(list.current, 0);
    EXPECT_EQ(list.entries[1].plays, 1);
    for (int round = 0; round < 30; ++round) {
        const auto next = list.pick(rng);
        if (!next)
            break;
        const QuestMapEntry& current = list.entries[static_cast<std::size_t>(list.current)];
        for (const QuestMapEntry& e : list.entries)
            if (e.name == *next) {
                EXPECT_NE(e.group, current.group);
                EXPECT_GT(list.clock - e.lastPlayed, 4);
            }
        list.markPlayed(*next);
    }
    EXPECT_FALSE(QuestMapList{}.pick(rng));
    EXPECT_EQ(warpTargetStage(20), 20u);
    EXPECT_EQ(warpTargetStage(23), 23u);
    EXPECT_EQ(warpTargetStage(7), 10u);
}

} // namespace
} // namespace qor::server::test

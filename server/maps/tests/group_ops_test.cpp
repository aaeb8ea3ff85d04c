#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/maps/group_ops.h"
#include "server/world/directions.h"
#include "server/world/monster_data.h"
#include "server/world/player_data.h"

#include "qor/tables/monster_db.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;

class AwardSeams : public SeamOverrides {
public:
    struct Award {
        std::uint32_t unit, spell;
        int step;
        bool first;
    };
    std::vector<Award> awards;
    bool grantSpell(World&, ServerObject& unit, std::uint32_t spell, std::uint32_t step, bool first,
                    std::uint32_t) override {
        awards.push_back({unit.id, spell, static_cast<int>(step), first});
        return true;
    }
};

class GroupOpsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = test::makeThings();
    AwardSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }

    ServerObject& creature(float x = 100, float y = 100) {
        ServerObject& o = *w().spawnObject(things, "Ghoul", 1, x, y);
        if (!o.monsterData)
            o.monsterData.make();
        o.unplaced = 0;
        w().setLinkId(o, o.id);
        return o;
    }
    ServerObject& thing(const char* type = "Crate") {
        ServerObject& o = *w().spawnObject(things, type, 1, 50, 50);
        o.unplaced = 0;
        w().setLinkId(o, o.id);
        return o;
    }
    void group(std::uint32_t id, std::uint8_t kind, std::vector<std::uint32_t> members) {
        ObjectGroup g;
        g.id = id;
        g.kind = kind;
        g.members = std::move(members);
        w().groups.push_back(std::move(g));
    }
    std::map<std::uint32_t, int> visits(std::uint32_t id) {
        std::map<std::uint32_t, int> seen;
        walkGroup(w(), id, [&](ServerObject& o) { ++seen[o.id]; });
        return seen;
    }
    static std::vector<std::int32_t> stack(const ServerObject& c) {
        std::vector<std::int32_t> kinds;
        for (std::int32_t i = 0; i <= c.monsterData->top; ++i)
            kinds.push_back(c.monsterData->stack[static_cast<std::size_t>(i)].kind);
        return kinds;
    }
    static const AiStackEntry& top(const ServerObject& c) {
        return c.monsterData->stack[static_cast<std::size_t>(c.monsterData->top)];
    }
};

TEST_F(GroupOpsTest, WalkOncePerPath) {
    const std::uint32_t a = creature().id, b = creature().id, c = thing().id;
    group(1, 0, {a, b});
    group(2, 0, {b, c, 12345}); // an id with no object is skipped
    group(3, 3, {1, 2});
    group(4, 3, {4, 1}); // lists itself
    group(5, 3, {6});    // two groups listing each other
    group(6, 3, {5, 2});
    group(7, 1, {a});       // waypoints
    group(8, 2, {a});       // walls
    group(9, 3, {3, 3, 4}); // the same group twice on one list
    struct Case {
        std::uint32_t group;
        std::map<std::uint32_t, int> expected;
    };
    const Case cases[] = {
        {1, {{a, 1}, {b, 1}}},
        {3, {{a, 1}, {b, 2}, {c, 1}}},
        {4, {{a, 1}, {b, 1}}},
        {5, {{b, 1}, {c, 1}}},
        {6, {{b, 1}, {c, 1}}},
        {7, {}},
        {8, {}},
        {99, {}},
        {9, {{a, 3}, {b, 5}, {c, 2}}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(visits(k.group), k.expected) << k.group;
}

TEST_F(GroupOpsTest, NestingIsBounded) {
    const std::uint32_t a = creature().id;
    // A chain of groups of groups down to one object group: 64 deep is
    // walked, 65 is not.
    for (const std::uint32_t depth : {64u, 65u}) {
        w().groups.clear();
        group(1000, 0, {a});
        for (std::uint32_t i = 0; i < depth; ++i)
            group(i + 1, 3, {i + 1 == depth ? 1000u : i + 2});
        EXPECT_EQ(visits(1).size(), depth <= groupWalkDepth ? 1u : 0u) << depth;
    }
    // Forty levels that each list the next twice: 2^40 paths, cut short.
    w().groups.clear();
    group(1000, 0, {a});
    for (std::uint32_t i = 1; i <= 40; ++i)
        group(i, 3, {i == 40 ? 1000u : i + 1, i == 40 ? 1000u : i + 1});
    const auto seen = visits(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_GT(seen.at(a), 1000);
    EXPECT_LE(seen.at(a), static_cast<int>(groupWalkVisits));
}

TEST_F(GroupOpsTest, AttackOrdersAllButTheTarget) {
    ServerObject& g1 = creature();
    ServerObject& g2 = creature();
    ServerObject& target = creature(300, 310);
    ServerObject& dead = creature();
    dead.flags |= object_flag::DEAD;
    group(1, 0, {g1.id, g2.id, target.id, dead.id});
    Fight ctx = sim.fight(40);
    groupAttack(ctx, 1, &target);
    for (ServerObject* c : {&g1, &g2}) {
        EXPECT_EQ(stack(*c), (std::vector<std::int32_t>{ai::ACTION_REPORT, ai::ACTION_FIGHT}));
        EXPECT_EQ(c->monsterData->stack[0].wordA(), static_cast<std::uint32_t>(ai::ACTION_FIGHT));
        EXPECT_EQ(top(*c).wordB(), 40u);
        EXPECT_EQ(std::bit_cast<float>(top(*c).wordA()), 300.0f);
        EXPECT_EQ(c->monsterData->chosenFoe, target.id);
    }
    EXPECT_EQ(stack(target), std::vector<std::int32_t>{ai::ACTION_IDLE});
    EXPECT_EQ(stack(dead), std::vector<std::int32_t>{ai::ACTION_IDLE});
    EXPECT_EQ(w().attackOrderFrame, 41u);
    // Without a target nothing happens.
    groupAttack(ctx, 1, nullptr);
    EXPECT_EQ(stack(g1).size(), 2u);
}

TEST_F(GroupOpsTest, OrdersOfLiveCreatures) {
    ServerObject& c = creature(100, 100);
    ServerObject& leader = creature(200, 100);
    ServerObject& crate = thing();
    group(1, 0, {c.id, leader.id, crate.id});
    Fight ctx = sim.fight(10);

    creatureGroupGuard(ctx, 1, 50, 60, 50, 160, 222);
    EXPECT_EQ(stack(c), std::vector<std::int32_t>{ai::ACTION_GUARD});
    EXPECT_EQ(top(c).wordB(), directionOf(0, 100));
    EXPECT_EQ(c.monsterData->sightRange, 222);

    creatureGroupFollow(ctx, 1, &leader);
    EXPECT_EQ(stack(c), std::vector<std::int32_t>{ai::ACTION_ESCORT});
    EXPECT_EQ(top(c).wordB(), leader.id);
    EXPECT_EQ(stack(leader), std::vector<std::int32_t>{ai::ACTION_GUARD}); // the leader keeps its order

    groupPauseObject(ctx, 1, 45);
    EXPECT_EQ(stack(c), (std::vector<std::int32_t>{ai::ACTION_ESCORT, ai::ACTION_REPORT, ai::ACTION_WAIT}));
    EXPECT_EQ(top(c).wordA(), 55u);

    creatureGroupIdle(ctx, 1);
    EXPECT_EQ(stack(c), std::vector<std::int32_t>{ai::ACTION_IDLE});
    groupRunAway(ctx, 1, &crate, 90);
    EXPECT_EQ(stack(c), (std::vector<std::int32_t>{ai::ACTION_REPORT, ai::DEPENDENCY_TIME, ai::ACTION_FLEE}));
    groupRunAway(ctx, 1, &crate, 90); // already fleeing
    EXPECT_EQ(stack(c).size(), 3u);

    c.monsterData->roamFlags = 0x21;
    groupWander(ctx, 1);
    EXPECT_EQ(stack(c), (std::vector<std::int32_t>{ai::ACTION_REPORT, ai::ACTION_ROAM}));
    EXPECT_EQ(top(c).wordB(), 0x21u);

    creatureGroupHunt(ctx, 1);
    EXPECT_EQ(stack(c), std::vector<std::int32_t>{ai::ACTION_HUNT});

    groupAggressionLevel(ctx, 1, 0.25f);
    groupRetreatOrResumeLevel(ctx, 1, 161, 0.1f);
    groupRetreatOrResumeLevel(ctx, 1, 163, 0.9f);
    groupSetRoamFlag(ctx, 1, 0x1FF);
    EXPECT_EQ(c.monsterData->aggression, 0.25f);
    EXPECT_EQ(c.monsterData->mapAggression, 0.25f);
    EXPECT_EQ(c.monsterData->retreatLevel, 0.1f);
    EXPECT_EQ(c.monsterData->resumeLevel, 0.9f);
    EXPECT_EQ(c.monsterData->roamFlags, 0xFF);
}

TEST_F(GroupOpsTest, HitLocationByKindOfAttack) {
    qor::things::MonsterRecord brute;
    brute.meleeAttackRange = 20;
    ServerObject& melee = creature();
    melee.monsterData->monsterRecord = &brute;
    melee.shapeRadius = 12;
    ServerObject& none = creature();
    group(1, 0, {melee.id, none.id});
    Fight ctx = sim.fight(10);
    groupHitLocation(ctx, 1, 150, 70, 80);
    EXPECT_EQ(stack(melee), (std::vector<std::int32_t>{ai::ACTION_REPORT, ai::ACTION_MELEE_ATTACK,
                                                       ai::DEPENDENCY_LOCATION_FARTHER_THAN, ai::ACTION_MOVE_TO}));
    EXPECT_EQ(std::bit_cast<float>(melee.monsterData->stack[2].wordA()), 32.0f);
    EXPECT_EQ(stack(none), std::vector<std::int32_t>{ai::ACTION_IDLE});
    // Neither shoots.
    groupHitLocation(ctx, 1, 152, 70, 80);
    EXPECT_EQ(stack(melee).size(), 4u);
}

TEST_F(GroupOpsTest, ZombiesAndDamage) {
    ServerObject& lying = creature();
    lying.flags |= object_flag::DEAD;
    lying.monsterData->status |= monster_status::STAY_DEAD;
    ServerObject& standing = creature();
    group(1, 0, {lying.id, standing.id});
    Fight ctx = sim.fight(10);
    raiseZombieGroup(ctx, 1);
    EXPECT_FALSE(lying.monsterData->status & monster_status::STAY_DEAD);
    EXPECT_FALSE(standing.monsterData->status & monster_status::STAY_DEAD);
    zombieGroupStayDown(ctx, 1);
    EXPECT_TRUE(lying.monsterData->status & monster_status::STAY_DEAD);
    EXPECT_TRUE(standing.monsterData->status & monster_status::STAY_DEAD);

    standing.health = standing.maxHealth = 50;
    for (const std::int32_t amount : {0, -5})
        groupDamage(ctx, 1, nullptr, amount, 0);
    EXPECT_EQ(standing.health, 50);
    groupDamage(ctx, 1, nullptr, 7, 2);
    EXPECT_LT(standing.health, 50);
}

TEST_F(GroupOpsTest, EnchantFrames) {
    struct Case {
        float seconds;
        std::uint16_t frames;
    };
    const Case cases[] = {
        {0.5f, 15},
        {1.0f, 30},
        {0.04f, 1},
        {0, 0},
        {-1.0f, 65506},
        {1e30f, 0},
        {std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enchantmentFrames(c.seconds), c.frames) << c.seconds;
    ServerObject& g = creature();
    group(1, 0, {g.id});
    Fight ctx = sim.fight(1);
    groupEnchant(ctx, 1, enchant::HASTED, 0.5f);
    EXPECT_TRUE((g.enchantments >> enchant::HASTED) & 1u);
    EXPECT_EQ(g.enchantFrames[enchant::HASTED], 15);
    EXPECT_EQ(g.enchantPower[enchant::HASTED], 5);
}

TEST_F(GroupOpsTest, AwardSpellFirstAwardOnlyInSoloGames) {
    ServerObject& hero = thing("Hero");
    hero.playerData.make();
    ServerObject& learned = thing("Hero");
    learned.playerData.make().spellLevels[27] = 2;
    ServerObject& ghoul = creature();
    group(1, 0, {hero.id, learned.id, ghoul.id});
    Fight ctx = sim.fight(1);
    for (const std::uint32_t flags : {0x2100u, static_cast<std::uint32_t>(world_flag::Solo)}) {
        seams.awards.clear();
        w().flags = flags;
        groupAwardSpell(ctx, 1, 27);
        ASSERT_EQ(seams.awards.size(), 3u);
        const bool solo = flags == world_flag::Solo;
        EXPECT_EQ(seams.awards[0].first, solo);
        EXPECT_FALSE(seams.awards[1].first);
        EXPECT_FALSE(seams.awards[2].first);
        EXPECT_EQ(seams.awards[0].step, 1);
        EXPECT_EQ(seams.awards[2].unit, ghoul.id);
    }
}

} // namespace
} // namespace qor::server

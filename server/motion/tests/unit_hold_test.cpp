// Holding units still: the held flag, the player status report, the world's
// hold lock, followers held and released with their player, and the idle
// action a held creature gets.

#include "server/tests/world_fixture.h"

#include "server/world/monster_data.h"
#include "server/world/world.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::server::test {
namespace {

qor::things::ThingDb holdThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"CREATE = MonsterCreate", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Barrel", "OBSTACLE", {"EXTENT = CIRCLE 10"});
    return b.parsed();
}

using Bytes = std::vector<std::uint8_t>;

class UnitHoldTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = holdThings();
    Simulation sim{things, testOptions()};
    std::minstd_rand rng{1};
    World& w() { return *sim.world; }
    Fight ctx() { return Fight{w(), rng, 40, &things, nullptr, nullptr}; }

    ServerObject& player() {
        ServerObject* p = w().createObject(things, "Hero", 100, 100);
        p->playerData.make();
        return *p;
    }
    ServerObject& creature() {
        ServerObject* c = w().createObject(things, "Ghoul", 120, 100);
        EXPECT_TRUE(c->monsterData);
        return *c;
    }
    ServerObject& follower(ServerObject& owner) {
        ServerObject& c = creature();
        c.ownerId = owner.id;
        c.monsterData->status |= monster_status::SUMMONED;
        return c;
    }
    std::vector<Bytes> reports(std::uint32_t id) const {
        std::vector<Bytes> out;
        for (const auto& m : sim.world->clientMessages)
            if (m.target == id && !m.bytes.empty() && m.bytes[0] == 102) {
                EXPECT_EQ(m.reliable, 1);
                out.push_back(m.bytes);
            }
        return out;
    }
    static bool held(const ServerObject& o) { return o.hasFlag(object_flag::NO_UPDATE); }
};

TEST_F(UnitHoldTest, PlayerHoldReportsItsFlagsOnceAndStopsAMovingPlayer) {
    ServerObject& p = player();
    p.speed = 3;
    p.resendMask = 0;
    p.playerData->action = 0;
    Fight f = ctx();
    w().freeze(f, p, false);
    ASSERT_TRUE(held(p));
    EXPECT_EQ(p.playerData->action, 13);
    EXPECT_EQ(p.playerData->actionStart, 40u);
    EXPECT_EQ(p.speed, 0.0f);
    EXPECT_EQ(p.resendMask, -1);
    EXPECT_FALSE(w().obstaclesCurrent);
    const std::uint32_t flags = p.flags;
    const Bytes expected{102, static_cast<std::uint8_t>(flags), static_cast<std::uint8_t>(flags >> 8),
                         static_cast<std::uint8_t>(flags >> 16), static_cast<std::uint8_t>(flags >> 24)};
    EXPECT_EQ(reports(p.id), std::vector<Bytes>{expected});

    // Held again: nothing more.
    w().freeze(f, p, true);
    EXPECT_EQ(reports(p.id).size(), 1u);
    EXPECT_EQ(w().holdLock, 0u) << "a repeated hold does not take the lock";

    // A standing player keeps its change mask.
    ServerObject& standing = player();
    standing.resendMask = 5;
    w().freeze(f, standing, false);
    EXPECT_EQ(standing.resendMask, 5);
}

// The hold lock: which releases free a player after which holds.
TEST_F(UnitHoldTest, HoldLockTable) {
    struct Case {
        bool lock, force;
        bool released;
        std::uint32_t lockAfter;
    };
    const Case cases[] = {
        {false, false, true, 0},
        {false, true, true, 0},
        {true, false, false, 1},
        {true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lock " << c.lock << " force " << c.force);
        w().holdLock = 0;
        ServerObject& p = player();
        Fight f = ctx();
        w().freeze(f, p, c.lock);
        EXPECT_EQ(w().holdLock, c.lock ? 1u : 0u);
        w().unfreeze(f, p, c.force);
        EXPECT_EQ(!held(p), c.released);
        EXPECT_EQ(w().holdLock, c.lockAfter);
        EXPECT_EQ(reports(p.id).size(), c.released ? 2u : 1u);
        if (!c.released) {
            EXPECT_EQ(reports(p.id)[0][1] & object_flag::NO_UPDATE, object_flag::NO_UPDATE);
            w().unfreeze(f, p, true);
            EXPECT_FALSE(held(p));
            EXPECT_EQ(reports(p.id).back()[1] & object_flag::NO_UPDATE, 0u);
        }
    }
    // Monsters ignore the lock.
    ServerObject& p = player();
    ServerObject& c = creature();
    Fight f = ctx();
    w().freeze(f, p, true);
    w().freeze(f, c, true);
    w().unfreeze(f, c, false);
    EXPECT_FALSE(held(c));
    EXPECT_TRUE(held(p));
}

TEST_F(UnitHoldTest, FollowersAreHeldAndReleasedWithTheirPlayer) {
    ServerObject& p = player();
    ServerObject& a = follower(p);
    ServerObject& b = follower(p);
    ServerObject& stranger = creature();
    Fight f = ctx();
    w().freeze(f, p, false);
    EXPECT_TRUE(held(a));
    EXPECT_TRUE(held(b));
    EXPECT_FALSE(held(stranger));
    EXPECT_EQ(a.monsterData->stack[static_cast<std::size_t>(a.monsterData->top)].kind, ai::ACTION_IDLE);
    w().unfreeze(f, p, false);
    EXPECT_FALSE(held(a));
    EXPECT_FALSE(held(b));
}

TEST_F(UnitHoldTest, ReleasePopsOnlyTheIdleTheHoldPushed) {
    Fight f = ctx();
    // A creature guarding: the hold pushes idle above the guard, the release
    // takes it off again.
    ServerObject& c = creature();
    aiPushAction(f, c, ai::ACTION_GUARD);
    const std::int32_t before = c.monsterData->top;
    w().freeze(f, c, false);
    EXPECT_EQ(c.monsterData->top, before + 1);
    w().unfreeze(f, c, false);
    EXPECT_EQ(c.monsterData->top, before);
    EXPECT_EQ(c.monsterData->stack[static_cast<std::size_t>(before)].kind, ai::ACTION_GUARD);

    // A full stack refuses the idle; the release then leaves the creature's
    // own top action alone.
    ServerObject& full = creature();
    while (full.monsterData->top < static_cast<std::int32_t>(aiStackSize) - 1)
        aiPushAction(f, full, ai::ACTION_GUARD);
    full.monsterData->stack[aiStackSize - 1].kind = ai::ACTION_ROAM;
    w().freeze(f, full, false);
    EXPECT_TRUE(held(full));
    w().unfreeze(f, full, false);
    EXPECT_FALSE(held(full));
    EXPECT_EQ(full.monsterData->top, static_cast<std::int32_t>(aiStackSize) - 1);
    EXPECT_EQ(full.monsterData->stack[aiStackSize - 1].kind, ai::ACTION_ROAM);

    // Something pushed on top while held is the creature's own.
    ServerObject& busy = creature();
    aiPushAction(f, busy, ai::ACTION_GUARD);
    w().freeze(f, busy, false);
    aiPushAction(f, busy, ai::ACTION_FLEE);
    const std::int32_t top = busy.monsterData->top;
    w().unfreeze(f, busy, false);
    EXPECT_EQ(busy.monsterData->top, top);
    EXPECT_EQ(busy.monsterData->stack[static_cast<std::size_t>(top)].kind, ai::ACTION_FLEE);
}

TEST_F(UnitHoldTest, DeadCreatureIsHeldWithoutAnIdleAction) {
    Fight f = ctx();
    ServerObject& c = creature();
    aiPushAction(f, c, ai::ACTION_GUARD);
    c.flags |= object_flag::DEAD;
    const std::int32_t top = c.monsterData->top;
    w().freeze(f, c, false);
    EXPECT_TRUE(held(c));
    EXPECT_EQ(c.monsterData->top, top);
    w().unfreeze(f, c, false);
    EXPECT_FALSE(held(c));
    EXPECT_EQ(c.monsterData->top, top);
    // Releasing a unit that is not held changes nothing.
    w().unfreeze(f, c, true);
    EXPECT_EQ(c.monsterData->top, top);
}

} // namespace
} // namespace qor::server::test

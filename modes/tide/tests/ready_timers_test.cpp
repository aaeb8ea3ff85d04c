// The auto-weapons' timers on a real world: waits re-checked natively, rings,
// summons, kept lists, shapes, the carry and the mended failures.
#include "modes/tide/ready_timers.h"

#include "modes/tide/foe_search.h"
#include "modes/tide/tests/blocks_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace qor::server::test {
namespace {

using RT = ReadyTimers;

class ReadyTimersTest : public TideBlocksTest {
protected:
    ReadyTimers timers;
    std::vector<RT::Shot> shots;
    RT::Wait answer; // what the script answers every fire
    int shapesAsked = 0;
    RT::Shape ringShape{3, 50, 0.5f, 2};
    ServerObject* player = nullptr;

    void SetUp() override {
        TideBlocksTest::SetUp();
        player = addPlayer(1, u"Anna", 500, 500);
        timers.fire = [this](const RT::Shot& s) {
            shots.push_back(s);
            return answer;
        };
        timers.askShape = [this](std::uint32_t, std::int32_t, std::int32_t) {
            ++shapesAsked;
            return ringShape;
        };
    }
    void run(std::vector<RT::Slot>& kit, std::uint32_t at, std::uint32_t multishot = 0, std::uint32_t boss = 0) {
        timers.run(*host, at, 0, player->id, multishot, kit, boss);
    }
};

TEST_F(ReadyTimersTest, AFireWaitsForItsFrameAndTellsTheShot) {
    std::vector<RT::Slot> kit{{4, 2, 100}, {5, 1, 0}};
    answer.next = 160;
    run(kit, 99);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].slot, 1u);
    EXPECT_EQ(shots[0].kind, 5u);
    EXPECT_EQ(kit[1].readyAt, 160u);
    run(kit, 100);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1].kind, 4u);
    EXPECT_EQ(shots[1].level, 2u);
    EXPECT_EQ(shots[1].readyAt, 100u);
    EXPECT_EQ(kit[0].readyAt, 160u);
}

TEST_F(ReadyTimersTest, AHoldingWaitIsCheckedNativelyAndTheSecondTestToo) {
    std::vector<RT::Slot> kit{{1, 1, 0}};
    answer = {};
    answer.next = 10;
    answer.test = RT::NoneNear;
    answer.range = 100;
    answer.retry = 7;
    answer.also = RT::HolderEnchanted;
    answer.enchant = 4;
    answer.alsoRetry = 3;
    run(kit, 0);
    ASSERT_EQ(shots.size(), 1u);
    ASSERT_EQ(timers.pending.size(), 1u);
    run(kit, 10);
    EXPECT_EQ(shots.size(), 1u) << "nothing near: not asked";
    EXPECT_EQ(kit[0].readyAt, 17u);

    ghoul(540, 500);
    player->enchantments |= 1u << 4;
    run(kit, 17);
    EXPECT_EQ(shots.size(), 1u) << "the second test holds";
    EXPECT_EQ(kit[0].readyAt, 20u);

    player->enchantments = 0;
    answer.test = RT::NoTest;
    run(kit, 20);
    EXPECT_EQ(shots.size(), 2u) << "neither holds: the script is asked";
    EXPECT_TRUE(timers.pending.empty());
}

TEST_F(ReadyTimersTest, AChangedLevelOrMultishotDropsThePendingWait) {
    std::vector<RT::Slot> kit{{1, 1, 0}};
    answer.next = 5;
    answer.test = RT::NoneNear;
    answer.range = 100;
    answer.retry = 30;
    run(kit, 0);
    kit[0].level = 2;
    run(kit, 5);
    EXPECT_EQ(shots.size(), 2u);
    EXPECT_EQ(timers.pending.size(), 1u) << "the new answer waits again";
    run(kit, 10, 1);
    EXPECT_EQ(shots.size(), 3u) << "Multishot changed";
}

TEST_F(ReadyTimersTest, AFireBetweenTwoChecksIsSeenByTheSecond) {
    ServerObject* foe = ghoul(900, 900);
    RT::Wait holding;
    holding.next = 1;
    holding.test = RT::NoFoe;
    holding.range = 100;
    holding.tested = 5;
    holding.retry = 1;
    std::vector<RT::Slot> kit{{1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
    answer = holding;
    run(kit, 0);
    ASSERT_EQ(shots.size(), 3u);
    // The first slot's wait holds; the second's script call brings the foe
    // near; the third's wait must see it.
    timers.pending.erase(timers.pending.begin() + 1);
    timers.fire = [this, foe](const RT::Shot& s) {
        shots.push_back(s);
        world().placeObject(*foe, 1, 540, 500);
        return RT::Wait{5};
    };
    run(kit, 1);
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(shots[3].kind, 2u);
    EXPECT_EQ(shots[4].kind, 3u) << "the foe came into sight after the first check";
}

TEST_F(ReadyTimersTest, EachFrameLooksForFoesAnew) {
    ServerObject* foe = ghoul(900, 900);
    answer = {};
    answer.next = 1;
    answer.test = RT::NoFoe;
    answer.range = 100;
    answer.tested = 5;
    answer.retry = 1;
    std::vector<RT::Slot> kit{{1, 1, 0}};
    run(kit, 0);
    run(kit, 1);
    EXPECT_EQ(shots.size(), 1u) << "no foe: the wait holds";
    world().placeObject(*foe, 2, 540, 500);
    run(kit, 2);
    EXPECT_EQ(shots.size(), 2u) << "a foe in sight: asked again";
}

TEST_F(ReadyTimersTest, TestsWithNoneTested) {
    ServerObject* foe = ghoul(540, 500);
    ASSERT_TRUE(isFoe(world(), *player, *foe));
    RT::Wait w;
    w.range = 200;
    w.tested = 0;
    w.enchant = 4;
    w.enchant2 = -1;
    EXPECT_TRUE(timers.holds(world(), *player, RT::NoFoe, w, 0));
    EXPECT_TRUE(timers.holds(world(), *player, RT::AllUnder, w, 0));
    EXPECT_FALSE(timers.holds(world(), *player, RT::OutOfReach, w, 0));
    w.tested = 3;
    EXPECT_FALSE(timers.holds(world(), *player, RT::NoFoe, w, 0));
    EXPECT_FALSE(timers.holds(world(), *player, RT::AllUnder, w, 0));
    EXPECT_TRUE(timers.holds(world(), *player, RT::AllUnder, w, foe->id)) << "the boss is not counted";
    foe->enchantments |= 1u << 4;
    EXPECT_TRUE(timers.holds(world(), *player, RT::AllUnder, w, 0));
    w.reach = 10;
    EXPECT_TRUE(timers.holds(world(), *player, RT::OutOfReach, w, 0));
    w.reach = 35;
    EXPECT_FALSE(timers.holds(world(), *player, RT::OutOfReach, w, 0));
    w.range = 30;
    EXPECT_TRUE(timers.holds(world(), *player, RT::NoneNear, w, 0));
    foe->health = 0;
    w.range = 200;
    EXPECT_TRUE(timers.holds(world(), *player, RT::NoneNear, w, 0)) << "a foe without health is none";
}

TEST_F(ReadyTimersTest, KeptListsCountTwiceKeptIdsAndKeepToTheirGroup) {
    ServerObject* a = ghoul(100, 100);
    ServerObject* b = ghoul(120, 100);
    timers.setKeptRule(7, 1, 0, 2);
    timers.setKeptRule(8, 0, 0, 3);
    timers.keep(player->id, 7, a->id);
    timers.keep(player->id, 7, a->id);
    timers.keep(player->id, 8, b->id);
    EXPECT_EQ(timers.kept(world(), player->id, 7), 2u);
    std::uint64_t keyCount = 99;
    EXPECT_EQ(timers.keptInGroup(world(), player->id, 2, 8, keyCount), 2u);
    EXPECT_EQ(keyCount, 0u) << "key 8 is in another group";
    a->health = 0;
    EXPECT_EQ(timers.kept(world(), player->id, 7), 0u) << "a living list drops the one without health";
    b->health = 0;
    EXPECT_EQ(timers.kept(world(), player->id, 8), 1u) << "a present list keeps it";
    EXPECT_EQ(timers.kept(world(), 4242, 8), 0u);
}

TEST_F(ReadyTimersTest, SummonsWithAllTheyWantAreNotAsked) {
    timers.setWay(9, {RT::KeepOut, 1, 10, 300, 4});
    timers.setKeptRule(9, 0, 0, 1);
    ghoul(560, 500);
    ServerObject* s1 = ghoul(400, 400);
    ServerObject* s2 = ghoul(400, 420);
    timers.keep(player->id, 9, s1->id);
    timers.keep(player->id, 9, s2->id);
    std::vector<RT::Slot> kit{{9, 1, 0}};
    ringShape.want = 2;
    run(kit, 1);
    EXPECT_TRUE(shots.empty());
    ringShape.want = 3;
    timers.shapes.clear();
    run(kit, 2);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].have, 2u);
    EXPECT_EQ(shots[0].total, 2u);
}

TEST_F(ReadyTimersTest, RingsTurnHarmAndEndWhenTheirOrbsAreGone) {
    timers.setWay(3, {RT::Orbit, 0, 0, 0, 0});
    std::vector<std::uint32_t> orbs;
    std::uint16_t type = 0;
    for (int i = 0; i < 3; ++i) {
        ServerObject* orb = make("Sword", 500, 500);
        orbs.push_back(orb->id);
        type = orb->typeId;
    }
    ServerObject* foe = ghoul(550, 500);
    const std::uint16_t healthBefore = foe->health;
    timers.setRing(player->id, orbs, 0, 300, 1, type, {30, 10, 5, 0});
    std::vector<RT::Slot> kit{{3, 1, 0}};
    run(kit, 1);
    EXPECT_TRUE(shots.empty()) << "an active ring is not ready";
    EXPECT_NEAR(timers.ringOf(player->id)->angle, 0.5f, 1e-6);
    const ServerObject* first = world().objectById(orbs[0]);
    EXPECT_NEAR(std::hypot(first->x - 500, first->y - 500), 50, 0.01);
    run(kit, 2);
    EXPECT_LT(foe->health, healthBefore) << "past harmAfter the orbs hurt";
    EXPECT_EQ(timers.shapes.size(), 1u);
    EXPECT_EQ(shapesAsked, 1);

    for (std::uint32_t id : orbs)
        world().objectById(id)->flags |= object_flag::DESTROYED;
    kit[0].readyAt = 3;
    run(kit, 3);
    EXPECT_EQ(shots.size(), 1u) << "all orbs gone: ready as soon as its wait is over";
}

TEST_F(ReadyTimersTest, ATurnAboveAFullCircleTakesOneCircleOffAndNoOrbCountSpreadsTheRing) {
    timers.setWay(3, {RT::Orbit, 0, 0, 0, 0});
    ServerObject* orb = make("Sword", 500, 500);
    ServerObject* orb2 = make("Sword", 500, 500);
    timers.setRing(player->id, {orb->id, orb2->id}, 0, 300, 1000, orb->typeId, {});
    timers.rings[player->id].angle = 6.2f;
    ringShape = {0, 40, 7.0f, 0};
    std::vector<RT::Slot> kit{{3, 1, 0}};
    run(kit, 1);
    EXPECT_NEAR(timers.ringOf(player->id)->angle, 6.2f + 7.0f - 6.2831855f, 1e-5);
    EXPECT_TRUE(std::isfinite(orb->x) && std::isfinite(orb2->x)) << "a count of 0 counts the ring's orbs";
    EXPECT_NEAR(orb->x + orb2->x, 1000, 0.01) << "two orbs opposite";
}

TEST_F(ReadyTimersTest, ResetLeavesTheOrbsReleaseMarksThem) {
    ServerObject* orb = make("Sword", 500, 500);
    timers.setRing(player->id, {orb->id}, 0, 300, 0, orb->typeId, {});
    timers.setWay(1, {});
    timers.keep(player->id, 1, orb->id);
    timers.reset();
    EXPECT_TRUE(timers.rings.empty());
    EXPECT_TRUE(timers.keptOwners.empty());
    EXPECT_EQ(timers.ways.size(), 2u);
    EXPECT_EQ(orb->deleted, 0);
    timers.setRing(player->id, {orb->id}, 0, 300, 0, orb->typeId, {});
    timers.releaseRings(world());
    EXPECT_TRUE(timers.rings.empty());
    EXPECT_NE(orb->deleted, 0);
}

TEST_F(ReadyTimersTest, TheCarryRemapsDropsAndClears) {
    timers.setRing(10, {20, 21}, 0, 300, 0, 0, {});
    timers.setRing(11, {22}, 0, 300, 0, 0, {});
    timers.keep(10, 1, 20);
    timers.keep(10, 1, 21);
    timers.keep(12, 1, 20);
    timers.pending.push_back({10, 1, 1, 0, {}});
    const KeyCarry carry{{10, 30}, {20, 40}};
    timers.carry(&carry);
    ASSERT_EQ(timers.rings.size(), 1u);
    EXPECT_EQ(timers.rings.at(30).orbs, (std::vector<std::uint32_t>{40}));
    ASSERT_EQ(timers.keptOwners.size(), 2u);
    EXPECT_EQ(timers.keptOwners[0].unit, 30u);
    EXPECT_EQ(timers.keptOwners[0].lists[0].ids, (std::vector<std::uint32_t>{40}));
    EXPECT_EQ(timers.keptOwners[1].unit, 0u) << "an owner without a new id keeps unit 0";
    EXPECT_EQ(timers.pending[0].unit, 30u);
    timers.carry(nullptr);
    EXPECT_TRUE(timers.rings.empty() && timers.keptOwners.empty() && timers.pending.empty());
}

TEST_F(ReadyTimersTest, AFailingFireWaitsThirtyFramesAndTheLaterSlotsGetTheirTurn) {
    std::vector<RT::Slot> kit{{1, 1, 0}, {2, 1, 0}};
    timers.fire = [this](const RT::Shot& s) -> RT::Wait {
        shots.push_back(s);
        if (s.kind == 1)
            throw std::runtime_error("the script failed");
        return {100};
    };
    EXPECT_THROW(run(kit, 5), std::runtime_error);
    EXPECT_EQ(kit[0].readyAt, 35u);
    run(kit, 6);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1].kind, 2u);
    EXPECT_EQ(kit[1].readyAt, 100u);
}

TEST_F(ReadyTimersTest, ShapesAreAskedOnceAndNeedAScript) {
    EXPECT_EQ(timers.shape(3, 2, 1).radius, 50);
    EXPECT_EQ(timers.shape(3, 2, 1).radius, 50);
    timers.shape(1, 2, 1);
    timers.shape(3, 258, 1); // the level's low byte: the same key
    EXPECT_EQ(shapesAsked, 2);
    ASSERT_EQ(timers.shapes.size(), 2u);
    EXPECT_LT(timers.shapes[0].key, timers.shapes[1].key);
    timers.askShape = {};
    try {
        timers.shape(9, 1, 1);
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "ReadyTimers: a shape asked with no script to ask");
    }
    timers.fire = {};
    std::vector<RT::Slot> kit{{1, 1, 0}};
    EXPECT_THROW(run(kit, 1), std::bad_function_call);
}

} // namespace
} // namespace qor::server::test

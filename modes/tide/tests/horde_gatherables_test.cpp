// The horde and the gatherables on a real world.
#include "modes/tide/gatherables.h"
#include "modes/tide/horde.h"

#include "modes/tide/tests/blocks_fixture.h"
#include "server/world/monster_data.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace qor::server::test {
namespace {

class HordeTest : public TideBlocksTest {
protected:
    Horde horde;
    std::vector<ServerObject*> targets;
    std::vector<std::uint32_t> gone;

    void SetUp() override {
        TideBlocksTest::SetUp();
        targets = {make("Crate", 400, 100), make("Crate", 200, 100)};
    }
    ServerObject* member(float x, float y, std::uint8_t keep = 0) {
        ServerObject* g = ghoul(x, y);
        horde.members.push_back({g->id, 1, 0, 0, 0, keep});
        return g;
    }
    static const AiStackEntry& top(const ServerObject& c) {
        return c.monsterData->stack[static_cast<std::size_t>(c.monsterData->top)];
    }
};

TEST_F(HordeTest, SteeringSendsIdleCreaturesToTheNearestTheFirstOfEquals) {
    ServerObject* g = member(300, 500);
    ASSERT_TRUE(g->updating);
    horde.steer(*host, 10, targets);
    ASSERT_EQ(top(*g).kind, ai::ACTION_FAR_MOVE_TO);
    EXPECT_EQ(std::bit_cast<float>(top(*g).wordA()), 400.0f) << "equally near: the first target";
    EXPECT_EQ(g->monsterData->stack[static_cast<std::size_t>(g->monsterData->top - 1)].kind, ai::ACTION_REPORT);
    EXPECT_EQ(horde.members[0].due, 10u + 45u + g->id % 16u);
    g->monsterData->stack = {};
    g->monsterData->top = 0;
    horde.steer(*host, 11, targets);
    EXPECT_EQ(top(*g).kind, ai::ACTION_IDLE) << "not due again yet";
    horde.steer(*host, 1000, {});
    EXPECT_EQ(horde.members[0].due, 10u + 45u + g->id % 16u) << "no targets: nothing moves on";
}

TEST_F(HordeTest, FightersNearOnesAndFarOnes) {
    ServerObject* fighter = member(300, 600);
    ServerObject* close = member(410, 120);
    ServerObject* far = member(3000, 3000);
    ServerObject* kept = member(3000, 3100, 1);
    Fight ctx = host->simulation().fight(1);
    aiClearActions(ctx, *fighter);
    aiPushAction(ctx, *fighter, ai::ACTION_FIGHT);
    horde.steer(*host, 1, targets);
    EXPECT_EQ(top(*fighter).kind, ai::ACTION_FIGHT) << "a fighter is left alone";
    EXPECT_NE(top(*close).kind, ai::ACTION_FAR_MOVE_TO) << "within near";
    EXPECT_NE(far->deleted, 0) << "far behind: removed";
    EXPECT_EQ(kept->deleted, 0) << "kept and no onFar: nothing happens";
    std::vector<std::uint32_t> handed;
    horde.onFar = [&handed](GameHost&, Horde::Member& m, ServerObject&, ServerObject&) { handed.push_back(m.id); };
    for (auto& m : horde.members)
        m.due = 0;
    horde.steer(*host, 2, targets);
    EXPECT_EQ(handed, (std::vector<std::uint32_t>{kept->id}));
}

TEST_F(HordeTest, PruningHoldsHealthAndReportsEveryDeath) {
    ServerObject* full = member(100, 100);
    ServerObject* hurt = member(120, 100);
    horde.members[0].health = 80;
    horde.members[1].health = 80;
    hurt->health = 30;
    ServerObject* dead1 = member(140, 100);
    ServerObject* dead2 = member(160, 100);
    ServerObject* vanished = member(180, 100);
    dead1->flags |= object_flag::DEAD;
    dead2->flags |= object_flag::DEAD;
    vanished->flags |= object_flag::DESTROYED;
    std::vector<std::uint32_t> fell;
    horde.onGone = [&fell](GameHost&, const Horde::Member& m, ServerObject&) {
        fell.push_back(m.id);
        throw std::runtime_error("fell " + std::to_string(m.id));
    };
    try {
        horde.prune(*host);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "fell " + std::to_string(dead1->id)) << "the first passes out";
    }
    EXPECT_EQ(fell, (std::vector<std::uint32_t>{dead1->id, dead2->id})) << "every death reported";
    ASSERT_EQ(horde.members.size(), 2u);
    EXPECT_EQ(full->health, 80);
    EXPECT_EQ(full->maxHealth, 80);
    EXPECT_EQ(hurt->health, 30);
    EXPECT_EQ(hurt->maxHealth, 80);
    EXPECT_EQ(horde.find(hurt->id), &horde.members[1]);

    horde.onGone = {};
    hurt->flags |= object_flag::DEAD;
    horde.prune(*host);
    EXPECT_EQ(horde.members.size(), 1u) << "no onGone: dropped silently";
}

class GatherablesTest : public TideBlocksTest {
protected:
    Gatherables gems;
    std::vector<Gatherables::Taker> takers;
    struct Took {
        std::uint32_t id;
        std::uint64_t taker;
        float x, y;
    };
    std::vector<Took> took;

    void SetUp() override {
        TideBlocksTest::SetUp();
        gems.touch = 0;
        gems.take = 18;
        gems.life = 3600;
        gems.most = 150;
        gems.base = 6;
        gems.jitter = 4;
        gems.pull = 200;
        gems.near = 20;
        gems.onTaken = [this](const Gatherables::Item& item, std::uint64_t taker, float x, float y) {
            took.push_back({item.id, taker, x, y});
        };
        takers = {{make("Crate", 300, 300), 200}, {make("Crate", 300, 500), 200}};
    }
    ServerObject* gem(float x, float y, std::int32_t born = 0) {
        ServerObject* g = make("Sword", x, y);
        gems.items.push_back({g->id, 3, born});
        return g;
    }
};

TEST_F(GatherablesTest, AGemAtTakeMovesAndOneNearerIsTakenByTheFirstOfEquals) {
    ServerObject* atTake = gem(318, 300);
    ServerObject* between = gem(300, 400);
    host->world().frame = 1;
    gems.update(*host, 1, takers);
    EXPECT_EQ(atTake->deleted, 0) << "exactly at take: not taken";
    EXPECT_LT(atTake->x, 318.0f) << "drawn towards its taker";
    ASSERT_EQ(took.size(), 0u);
    EXPECT_LT(between->y, 400.0f) << "equally near: the first taker draws it";
    between->y = 310;
    between->x = 300;
    gems.update(*host, 2, takers);
    ASSERT_FALSE(took.empty());
    EXPECT_EQ(took[0].taker, 0u);
}

TEST_F(GatherablesTest, NoJitterAndATakerOnTheGem) {
    gems.jitter = 0;
    gems.take = 0;
    ServerObject* under = gem(300, 300);
    ServerObject* off = gem(300, 350, 0);
    gems.update(*host, 5, takers);
    ASSERT_EQ(took.size(), 1u);
    EXPECT_EQ(took[0].id, under->id) << "at distance 0 it is taken";
    EXPECT_TRUE(std::isfinite(off->y));
    EXPECT_LT(off->y, 350.0f);
}

TEST_F(GatherablesTest, LifeHoldersTrimAndEveryTakeReported) {
    ServerObject* old = gem(900, 900, 0);
    gems.life = 100;
    gems.update(*host, 101, takers);
    EXPECT_NE(old->deleted, 0) << "past its life";
    EXPECT_TRUE(gems.items.empty());

    Gatherables pickups;
    pickups.touch = 1;
    pickups.goneWhenHeld = 1;
    pickups.life = 1800;
    ServerObject* held = make("Sword", 900, 900);
    held->holderId = 77;
    pickups.items.push_back({held->id, 1, 0});
    pickups.update(*host, 1, takers);
    EXPECT_NE(held->deleted, 0) << "a held pickup goes";

    gems.life = 3600;
    std::vector<ServerObject*> many;
    for (int i = 0; i < 151; ++i)
        many.push_back(gem(1000 + static_cast<float>(i), 1000, i));
    gems.trim(world());
    EXPECT_EQ(gems.items.size(), 150u);
    EXPECT_NE(many[0]->deleted, 0);
    EXPECT_EQ(many[1]->deleted, 0);
    EXPECT_EQ(gems.items[0].id, many[1]->id);

    gems.items.clear();
    gem(300, 300);
    gem(300, 500);
    int calls = 0;
    gems.onTaken = [&calls](const Gatherables::Item&, std::uint64_t taker, float, float) {
        ++calls;
        throw std::runtime_error("taken by " + std::to_string(taker));
    };
    try {
        gems.update(*host, 10, takers);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "taken by 0");
    }
    EXPECT_EQ(calls, 2) << "every take reported";
    EXPECT_TRUE(gems.items.empty());
}

TEST_F(GatherablesTest, TheItemStepOfEachCase) {
    // A gem 10 from its holder is taken where it lies; one 50 away at age 5
    // moves min(200 / 50 + (5 mod 4) + 6, 50) = 11 toward it.
    ServerObject* near = gem(310, 300, 0);
    ServerObject* far = gem(350, 300, 0);
    ServerObject* destroyed = gem(900, 300, 0);
    destroyed->flags |= object_flag::DESTROYED;
    ServerObject* aged = gem(2000, 2000, 0);
    gems.life = 5;
    gems.update(*host, 5, takers);
    ASSERT_EQ(took.size(), 1u);
    EXPECT_EQ(took[0].id, near->id);
    EXPECT_EQ(took[0].taker, 0u);
    EXPECT_EQ(took[0].x, 310.0f) << "the gem's place, not the holder's";
    EXPECT_NE(near->deleted, 0);
    EXPECT_FLOAT_EQ(far->x, 339.0f);
    EXPECT_EQ(far->y, 300.0f);
    EXPECT_EQ(destroyed->deleted, 0) << "a destroyed thing leaves the list undeleted";
    EXPECT_EQ(aged->deleted, 0) << "an age of exactly its life stays";
    ASSERT_EQ(gems.items.size(), 2u);
    EXPECT_EQ(gems.items[0].id, far->id);
    EXPECT_EQ(gems.items[1].id, aged->id);

    // Without a callback the takes happen all the same, unrecorded.
    gems.onTaken = {};
    far->x = 300;
    far->y = 305;
    gems.update(*host, 6, takers);
    EXPECT_NE(far->deleted, 0);
    EXPECT_NE(aged->deleted, 0) << "age 6 is past a life of 5";
    EXPECT_TRUE(gems.items.empty());
    EXPECT_EQ(took.size(), 1u);
}

TEST_F(GatherablesTest, FirstTakerModeTakesByTheFirstInReach) {
    Gatherables pickups;
    pickups.touch = 1;
    pickups.life = 1800;
    pickups.goneWhenHeld = 1;
    std::vector<std::uint64_t> by;
    pickups.onTaken = [&by](const Gatherables::Item&, std::uint64_t taker, float, float) { by.push_back(taker); };
    ServerObject* between = make("Sword", 300, 400);
    ServerObject* nearSecond = make("Sword", 300, 480);
    ServerObject* nobody = make("Sword", 1500, 1500);
    pickups.items = {{between->id, 0, 0}, {nearSecond->id, 1, 0}, {nobody->id, 2, 0}};
    std::vector<Gatherables::Taker> reach = {{takers[0].unit, 150}, {takers[1].unit, 30}};
    pickups.update(*host, 1, reach);
    EXPECT_EQ(by, (std::vector<std::uint64_t>{0, 1})) << "the first in reach, not the nearest";
    ASSERT_EQ(pickups.items.size(), 1u);
    EXPECT_EQ(pickups.items[0].id, nobody->id);
    EXPECT_EQ(nobody->x, 1500.0f) << "never drawn";
}

} // namespace
} // namespace qor::server::test

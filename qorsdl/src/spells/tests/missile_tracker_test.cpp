#include "qorsdl/src/spells/missile_tracker.h"

#include "client/world.h"
#include "qor/tables/game_data.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

class Tracker : public ::testing::Test {
protected:
    Tracker() {
        qor::testdata::ThingDbBuilder b;
        b.addType("NewPlayer");    // 1
        b.addType("MagicMissile"); // 2
        b.addType("SmallFist");    // 3
        b.addType("DeathBall");    // 4
        b.addType("Meteor");       // 5
        db = b.parsed();
        world.things = &db;
        put(1, 1, 1000, 1000); // the player
    }
    void put(std::uint16_t id, std::uint16_t type, std::int32_t x, std::int32_t y) {
        auto& d = world.drawables[id];
        d.id = id;
        d.type = type;
        d.x = x;
        d.y = y;
    }
    void cast(std::int32_t spell, std::uint32_t tick, float cursorX = 2000, float cursorY = 2000) {
        tracker.addCast({spell, tick, 1000, 1000, cursorX, cursorY});
    }
    bool mine(std::uint16_t id) const { return tracker.mine().contains(id); }

    qor::things::ThingDb db;
    qor::client::World world;
    MissileTracker tracker;
};

TEST_F(Tracker, MatchesNewMissilesByDistanceFromCasterOrCursor) {
    tracker.update(world, 1, 100);
    struct Case {
        std::int32_t spell;
        std::uint16_t type;
        std::int32_t x, y;
        bool own;
    };
    const Case cases[] = {
        {50, 2, 1140, 1000, true},  // 140 from where the player stood
        {50, 2, 1300, 1000, false}, // 300 from both the cast and the player
        {29, 3, 2190, 2000, true},  // 190 from the cursor
        {29, 3, 2210, 2000, false}, // 210 from the cursor
    };
    std::uint16_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(id);
        tracker.clear();
        tracker.update(world, 1, 100);
        cast(c.spell, 100);
        put(id, c.type, c.x, c.y);
        tracker.update(world, 1, 101);
        EXPECT_EQ(mine(id), c.own);
        world.drawables.erase(id);
        ++id;
    }
}

TEST_F(Tracker, OldCastsMatchNothingAndOldObjectsAreNeverOwn) {
    put(20, 2, 1010, 1000); // there before the cast
    tracker.update(world, 1, 10);
    cast(50, 10);
    cast(31, 10);
    tracker.update(world, 1, 11);
    EXPECT_FALSE(mine(20));

    tracker.update(world, 1, 71); // 61 frames on: the missile cast is gone
    put(21, 2, 1010, 1000);
    put(22, 4, 1010, 1000); // Force of Nature lives 90 frames
    tracker.update(world, 1, 72);
    EXPECT_FALSE(mine(21));
    EXPECT_TRUE(mine(22));
    ASSERT_EQ(tracker.casts().size(), 1u);

    tracker.update(world, 1, 101);
    EXPECT_TRUE(tracker.casts().empty());
}

TEST_F(Tracker, ForgetsGoneOrChangedObjects) {
    tracker.update(world, 1, 0);
    cast(52, 0, 500, 500);
    put(30, 5, 500, 500);
    tracker.update(world, 1, 1);
    ASSERT_TRUE(mine(30));
    world.drawables[30].type = 2;
    tracker.update(world, 1, 2);
    EXPECT_FALSE(mine(30));
}

TEST_F(Tracker, SpentSpells) {
    tracker.update(world, 1, 0);
    cast(50, 0);
    cast(52, 0, 500, 500);
    put(40, 2, 1000, 1000);
    tracker.update(world, 1, 1);
    // No "MagicMissileCount": the limit is 0, one missile spends the spell.
    EXPECT_EQ(spentMissileSpells(tracker, world, nullptr, 0, false), (std::set<std::int32_t>{50}));

    const qor::things::GameData data("MagicMissileCount = 1 2 3 4 5;\n");
    world.spellLevels[50] = 2;
    EXPECT_TRUE(spentMissileSpells(tracker, world, &data, 0, false).empty()); // 1 of 2 at level 2
    world.spellLevels[50] = 1;
    EXPECT_EQ(spentMissileSpells(tracker, world, &data, 0, false).count(50), 1u);
    // The arena kinds count at level 3 unless the mode switch is on.
    EXPECT_EQ(missileSpellLevel(world, 50, 0x10, false), 3);
    EXPECT_EQ(missileSpellLevel(world, 50, 0x10, true), 1);
    EXPECT_EQ(missileSpellLevel(world, 58, 0, false), 3);
    world.spellLevels[58] = 9;
    EXPECT_EQ(missileSpellLevel(world, 58, 0, false), 5);

    put(41, 5, 500, 500);
    tracker.update(world, 1, 2);
    EXPECT_EQ(spentMissileSpells(tracker, world, &data, 0, false), (std::set<std::int32_t>{50, 52}));
}

} // namespace
} // namespace qorsdl

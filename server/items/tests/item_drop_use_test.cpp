#include "server/tests/item_fixture.h"

#include "server/world/mode_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace qor::server {
namespace {

using namespace test;

TEST_F(ItemsTest, DropRequestsReachSeventyFiveUnitsAndStopAtWalls) {
    ServerObject& p = player();
    ServerObject& apple = hold(p, "Apple");
    ASSERT_TRUE(items().tryDrop(p, apple, p.x + 200, p.y));
    EXPECT_FLOAT_EQ(apple.x, p.x + 75);
    EXPECT_FLOAT_EQ(apple.y, p.y);
    EXPECT_EQ(apple.holderId, 0u);
    EXPECT_EQ(apple.ownerId, 0u);
    EXPECT_TRUE(apple.hasFlag(ACTIVE));
    EXPECT_TRUE(p.inventory.empty());
    EXPECT_EQ(sent(p.id).back(),
              (Bytes{0x4D, std::uint8_t(apple.id), std::uint8_t(apple.id >> 8), std::uint8_t(apple.typeId), 0}));
    EXPECT_EQ(seams.rayModes, std::vector<std::uint32_t>{0});

    ServerObject& second = hold(p, "Apple");
    seams.clear = [](float, float) { return false; };
    w().clientMessages.clear();
    EXPECT_FALSE(items().tryDrop(p, second, p.x + 10, p.y));
    EXPECT_EQ(second.holderId, p.id);
    EXPECT_EQ(sent(p.id), std::vector<Bytes>{inform("drop.c:DropNotAllowed")});
    EXPECT_TRUE(heard("NoCanDo"));
    EXPECT_FALSE(items().tryDrop(p, make("Apple"), p.x, p.y)); // not held
}

TEST_F(ItemsTest, UndroppableItemsStayWithLivingPlayersSilentlyWithDeadOnes) {
    ServerObject& p = player();
    ServerObject& key = hold(p, "SilverKey");
    w().clientMessages.clear();
    EXPECT_FALSE(items().drop(p, key, 10, 10));
    EXPECT_EQ(sent(p.id), std::vector<Bytes>{inform("drop.c:CantDropThat")});
    p.flags |= DEAD;
    w().clientMessages.clear();
    EXPECT_FALSE(items().drop(p, key, 10, 10));
    EXPECT_TRUE(w().clientMessages.empty());
    EXPECT_EQ(key.holderId, p.id);
    // A creature may drop it.
    ServerObject& ogre = make("Ogre");
    ServerObject& key2 = hold(ogre, "SilverKey");
    EXPECT_TRUE(items().drop(ogre, key2, 10, 10));
    EXPECT_TRUE(heard("KeyDrop"));
}

TEST_F(ItemsTest, DecayOfDroppedItems) {
    struct Case {
        const char* what;
        std::uint32_t flags, ruleFlags;
        const char* type;
        std::uint32_t decayAfter; // 0 none
    };
    const Case cases[] = {
        {"plain item in a network game", 0x2100, 0, "Sword", 300},
        {"weapon when weapons respawn", 0x2100, 0x2, "Bow", 750},
        {"weapon without respawn", 0x2100, 0, "Bow", 300},
        {"potion", 0x2100, 0, "RedPotion", 750},
        {"food", 0x2100, 0, "Apple", 750},
        {"food in a solo game", 0x800, 0, "Apple", 0},
        {"potion in a quest", 0x1000, 0, "RedPotion", 0},
        {"flag", 0x2100, 0, "Flag", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w().flags = c.flags;
        w().ruleFlags = c.ruleFlags;
        w().frame = 1000;
        ServerObject& p = player();
        ServerObject& item = hold(p, c.type);
        item.flags &= ~NO_COLLIDE;
        ASSERT_TRUE(items().drop(p, item, 50, 50));
        EXPECT_EQ(item.decayFrame, c.decayAfter ? 1000 + c.decayAfter : 0u);
        EXPECT_EQ(item.hasFlag(NO_COLLIDE), c.flags == 0x2100 && !item.hasClass(FLAG));
    }
}

TEST_F(ItemsTest, DroppingABowDestroysOneLooseEndlessQuiver) {
    for (const char* launcher : {"Bow", "CrossBow"}) {
        SCOPED_TRACE(launcher);
        ServerObject& p = player();
        ServerObject& q1 = hold(p, "Quiver");
        ServerObject& q2 = hold(p, "Quiver");
        q1.endlessCharges = q2.endlessCharges = 1;
        ServerObject& bow = hold(p, launcher);
        ASSERT_TRUE(items().drop(p, bow, 50, 50));
        const bool bowDrop = std::string_view(launcher) == "Bow";
        EXPECT_EQ(q2.deleted, bowDrop ? 1 : 0); // the newer quiver goes first
        EXPECT_EQ(q1.deleted, 0);
        EXPECT_EQ(p.inventory.size(), bowDrop ? 1u : 2u);
    }
}

TEST_F(ItemsTest, DropAllWalksTheRingRoundTheHolder) {
    ServerObject& p = player();
    p.x = 500;
    p.y = 500;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 12; ++i)
        ids.push_back(hold(p, i % 2 ? "Apple" : "Sword").id);
    ServerObject& pants = hold(p, "StreetPants");
    pants.flags |= NO_AUTO_DROP;
    std::vector<std::pair<float, float>> tried;
    // Items 10 wide space the points 26 apart; the offset (1, 1) is behind
    // a wall.
    seams.clear = [&](float x, float y) {
        tried.emplace_back(x, y);
        return !(x > 513 && y > 513 && x < 539 && y < 539);
    };
    items().dropAll(p, false);
    EXPECT_EQ(p.inventory, std::vector<std::uint32_t>{pants.id});
    const float s = 26;
    ASSERT_EQ(w().objectById(ids[0])->shapeRadius, 10);
    const std::pair<int, int> ring[] = {{0, 1}, {1, 1}, {2, 1},  {2, 0}, {2, -1}, {1, -1}, {0, -1},
                                        {0, 0}, {0, 1}, {-1, 2}, {0, 2}, {1, 2},  {2, 2}};
    ASSERT_EQ(tried.size(), 13u);
    for (std::size_t i = 0; i < tried.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(tried[i].first, 500 + ring[i].first * s, 3.001);
        EXPECT_NEAR(tried[i].second, 500 + ring[i].second * s, 3.001);
    }
    // Items go in inventory order (newest first), one per clear point.
    const ServerObject* newest = w().objectById(ids.back());
    EXPECT_EQ(newest->x, tried[0].first);
    EXPECT_EQ(newest->y, tried[0].second);
    EXPECT_EQ(seams.rayModes.back(), 1u);
}

TEST_F(ItemsTest, DropAllBehindWallsDropsAtTheFeetAndGameItemsOnly) {
    ServerObject& p = player();
    p.x = 300;
    p.y = 200;
    ServerObject& flag = hold(p, "Flag");
    ServerObject& apple = hold(p, "Apple");
    items().dropAll(p, true);
    EXPECT_EQ(flag.holderId, 0u);
    EXPECT_EQ(apple.holderId, p.id);

    ServerObject& sword = hold(p, "Sword");
    seams.clear = [](float, float) { return false; };
    items().dropAll(p, false);
    EXPECT_TRUE(p.inventory.empty());
    for (const ServerObject* o : {&apple, &sword}) {
        EXPECT_EQ(o->x, 300);
        EXPECT_EQ(o->y, 200);
    }
}

TEST_F(ItemsTest, PotionsAreDrunkOrKeptByWhatTheyWouldDo) {
    struct Case {
        const char* what;
        const char* potion;
        std::uint16_t health;
        std::uint8_t poison;
        bool used;
        std::uint16_t healthAfter;
    };
    const Case cases[] = {
        {"hurt player drinks", "RedPotion", 100, 0, true, 120},
        {"full health keeps it", "RedPotion", 150, 0, false, 150},
        {"haste acts at full health", "HastePotion", 150, 0, true, 150},
        {"cure for the poisoned", "CurePotion", 150, 3, true, 150},
        {"cure kept by the healthy", "CurePotion", 150, 0, false, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerObject& p = player();
        p.health = c.health;
        p.poison = c.poison;
        ServerObject& potion = hold(p, c.potion);
        items().use(p, potion);
        EXPECT_EQ(potion.deleted, c.used ? 1 : 0);
        EXPECT_EQ(potion.holderId, c.used ? 0u : p.id);
        EXPECT_EQ(p.health, c.healthAfter);
    }
    ServerObject& p = player();
    p.health = 10;
    p.playerData->quiet = 1;
    ServerObject& potion = hold(p, "RedPotion");
    items().use(p, potion);
    EXPECT_EQ(potion.deleted, 0);
}

TEST_F(ItemsTest, ManaPotionsAddASignedScaledAmountClamped) {
    struct Case {
        float scale;
        std::uint16_t mana, maxMana, after;
    };
    const Case cases[] = {{1.0f, 10, 100, 40},
                          {1.0f, 90, 100, 100},
                          {0.5f, 10, 100, 25},
                          {-1.0f, 20, 100, 0},
                          // 30 x 2000 = 60000 is -5536 as a signed 16-bit value.
                          {2000.0f, 50, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        w().manaPotionScale = {c.scale, c.scale, c.scale};
        ServerObject& p = player(1);
        p.playerData->mana = c.mana;
        p.playerData->maxMana = c.maxMana;
        ServerObject& potion = hold(p, "BluePotion");
        items().use(p, potion);
        EXPECT_EQ(p.playerData->mana, c.after);
        EXPECT_EQ(potion.deleted, 1);
    }
}

TEST_F(ItemsTest, FoodCiderAndMushrooms) {
    ServerObject& p = player();
    p.health = 100;
    ServerObject& apple = hold(p, "Apple");
    items().use(p, apple);
    EXPECT_EQ(p.health, 110);
    EXPECT_EQ(apple.deleted, 1);
    EXPECT_TRUE(heard("HumanMaleEatApple"));

    ServerObject& soup = hold(p, "PotionSoup");
    items().use(p, soup); // food with the potion subclass is never eaten
    EXPECT_EQ(soup.deleted, 0);

    p.health = p.maxHealth;
    ServerObject& cider = hold(p, "Cider");
    w().clientMessages.clear();
    items().use(p, cider);
    EXPECT_EQ(cider.deleted, 0);
    EXPECT_TRUE(p.enchantments & (1u << enchant::CONFUSED));
    EXPECT_EQ(p.enchantFrames[enchant::CONFUSED], 150);
    EXPECT_EQ(sent(p.id), std::vector<Bytes>{inform("Use.c:CiderConfuse")});

    for (std::uint8_t poison : {0, 2}) {
        ServerObject& eater = player();
        eater.poison = poison;
        ServerObject& mushroom = hold(eater, "Mushroom");
        w().clientMessages.clear();
        items().use(eater, mushroom);
        EXPECT_EQ(mushroom.deleted, 1);
        EXPECT_EQ(eater.enchantFrames[enchant::CONFUSED], 300);
        EXPECT_EQ(sent(eater.id).front(), inform(poison ? "Use.c:MushroomClean" : "Use.c:MushroomConfuse"));
    }
}

} // namespace
} // namespace qor::server

// Recorded actions of the inventory's mouse handling: clicks, drops with a
// count, the quick slot, the paper doll, and the tooltip record.
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/tests/ingame_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using namespace test;

struct Recorded {
    std::vector<std::string> calls;
    Inventory::Actions actions() {
        Inventory::Actions a;
        a.use = [this](std::uint16_t id) { calls.push_back("use " + std::to_string(id)); };
        a.equip = [this](std::uint16_t id) { calls.push_back("equip " + std::to_string(id)); };
        a.dequip = [this](std::uint16_t id) { calls.push_back("dequip " + std::to_string(id)); };
        a.drop = [this](std::uint16_t id, int x, int y) {
            calls.push_back("drop " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        a.setQuickWeapon = [this](std::uint16_t id) { calls.push_back("quick " + std::to_string(id)); };
        a.swapWeapon = [this](std::uint16_t id) { calls.push_back("swap " + std::to_string(id)); };
        a.weaponKind = [](std::uint16_t type) {
            return type == kQuiver ? 2 : type == kBow ? 4 : type == kCrossBow ? 8 : type == kSword ? 0x80000000 : 0;
        };
        return a;
    }
};

class InventoryMouse : public ::testing::Test {
protected:
    InventoryMouse() : inv(game.things, game.art, game.modifiers, nullptr, *game.sprites, nullptr) {
        inv.update(game.world, 1);
        inv.toggle();
        inv.update(game.world, 2);
        inv.update(game.world, 6);
        EXPECT_EQ(inv.mode, 2);
    }
    // Centre of grid cell (column, row) at an 800 x 600 output.
    static SDL_FPoint cell(int column, int row) { return {314.0f + 50 * column + 25, 13.0f + 50 * row + 25}; }
    bool press(SDL_FPoint p, std::uint32_t t) { return inv.mouseDown(800, 600, game.world, t, p.x, p.y); }
    bool release(SDL_FPoint p, std::uint32_t t) {
        return inv.mouseUp(p.x, p.y, 800, 600, game.world, t, toWorld, rec.actions());
    }

    Game game;
    Inventory inv;
    Recorded rec;
    std::function<SDL_Point(float, float)> toWorld = [](float x, float y) {
        return SDL_Point{static_cast<int>(x) + 1000, static_cast<int>(y) + 2000};
    };
};

TEST_F(InventoryMouse, AClickWithin332MillisecondsUsesOrWears) {
    game.give(1, kRedPotion);
    game.give(2, kSword);
    game.give(3, kHelm).equipped = true;
    inv.update(game.world, 7);
    EXPECT_TRUE(press(cell(0, 0), 1000));
    EXPECT_TRUE(release({cell(0, 0).x + 9, cell(0, 0).y}, 1332));
    EXPECT_TRUE(press(cell(1, 0), 2000));
    EXPECT_TRUE(release(cell(1, 0), 2100));
    EXPECT_TRUE(press(cell(2, 0), 3000));
    EXPECT_TRUE(release(cell(2, 0), 3001));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"use 1", "equip 2", "dequip 3"}));
    // 333 ms, or 10 pixels, is a move: over its own slot the item stays.
    EXPECT_TRUE(press(cell(0, 0), 4000));
    EXPECT_TRUE(release(cell(0, 0), 4333));
    EXPECT_TRUE(press(cell(0, 0), 5000));
    EXPECT_TRUE(release({cell(0, 0).x + 10, cell(0, 0).y}, 5001));
    EXPECT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(inv.grid.slotOf(1), ItemGrid::slotIndex(0, 0));
}

TEST_F(InventoryMouse, AStackOfFiveDroppedOutsideAsksACountAndDropsTheFirstTwo) {
    for (std::uint16_t id = 11; id <= 15; ++id)
        game.give(id, kRedPotion);
    inv.update(game.world, 7);
    std::string label;
    int largest = 0;
    Inventory::CountAction chosen;
    inv.askCount = [&](const std::string& l, std::uint16_t type, const std::uint8_t*, int max, SDL_FPoint,
                       Inventory::CountAction action) {
        label = l;
        largest = max;
        EXPECT_EQ(type, kRedPotion);
        chosen = std::move(action);
    };
    ASSERT_TRUE(press(cell(0, 0), 100));
    ASSERT_TRUE(release({700, 500}, 900));
    EXPECT_EQ(largest, 5);
    EXPECT_TRUE(rec.calls.empty());
    ASSERT_TRUE(chosen);
    chosen(2);
    // The dragged id went back to the end of its stack, so it is dropped last.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"drop 12 1700,2500", "drop 13 1700,2500"}));
}

TEST_F(InventoryMouse, ASingleItemDroppedOutsideGoesAtOnce) {
    game.give(5, kSword);
    inv.update(game.world, 7);
    bool asked = false;
    inv.askCount = [&](auto&&...) { asked = true; };
    press(cell(0, 0), 100);
    release({700, 500}, 900);
    EXPECT_FALSE(asked);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"drop 5 1700,2500"}));
}

TEST_F(InventoryMouse, AQuiverIsTheQuickWeaponOnlyWithABowWorn) {
    game.give(1, kQuiver);
    inv.update(game.world, 7);
    const SDL_FPoint quick{198, 199};
    press(cell(0, 0), 100);
    release(quick, 900);
    EXPECT_TRUE(rec.calls.empty());
    game.give(2, kBow).equipped = true;
    press(cell(0, 0), 1000);
    release(quick, 1900);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"quick 1"}));
    EXPECT_TRUE(inv.overQuickSlot(800, 600, quick.x, quick.y));
}

TEST_F(InventoryMouse, DraggingFromTheDollOntoTheGrid) {
    game.give(1, kSword).equipped = true;
    game.give(2, kBattleAxe);
    game.give(3, kRedPotion);
    inv.update(game.world, 7);
    // The sword is worn: it stands in the weapon hand (rectangle 7) of the doll.
    const SDL_FPoint hand{11 + 20, 15 + 150};
    ASSERT_EQ(inv.dollSlotAt(game.world, hand.x, hand.y), 1);
    // Worn items keep their grid cells too: sword, axe, potion.
    press(hand, 100);
    release(cell(1, 0), 900); // onto the axe: wear the axe
    press(hand, 1000);
    release(cell(2, 0), 1900); // onto a potion: take the sword off
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"equip 2", "dequip 1"}));
}

TEST_F(InventoryMouse, PagesScrollAndIdentify) {
    inv.journalHeight = 400;
    EXPECT_TRUE(inv.wheel(800, 600, -1, 400, 100));
    EXPECT_EQ(inv.scroll, 50);
    EXPECT_FALSE(inv.wheel(800, 600, -1, 700, 500)); // outside the window
    press({250, 180}, 100);                          // journal toggle
    EXPECT_TRUE(inv.journalPage);
    EXPECT_EQ(inv.scroll, 0);
    press({20, 200}, 200); // statistics toggle
    EXPECT_TRUE(inv.statsPage);
    release({280, 80}, 300); // the identify button: only without the journal
    EXPECT_FALSE(inv.identifyMode);
    press({250, 180}, 400);
    release({280, 80}, 500);
    EXPECT_TRUE(inv.identifyMode);
    EXPECT_EQ(inv.identifyCursor(800, 600, 400, 100), 6);
    EXPECT_EQ(inv.identifyCursor(800, 600, 700, 500), 7);
    // In identify mode the page toggles do nothing.
    press({20, 200}, 600);
    EXPECT_TRUE(inv.statsPage);
}

TEST_F(InventoryMouse, TooltipRecord) {
    game.give(1, kSword).equipped = true;
    game.give(2, kQuiver).equipped = true;
    game.give(3, kRedPotion);
    inv.update(game.world, 7);
    auto t = inv.tooltipAt(800, 600, game.world, 50, 600 - 50);
    EXPECT_TRUE(t.weaponArea);
    EXPECT_TRUE(t.hasWeapon);
    EXPECT_EQ(t.weaponId, 1);
    EXPECT_TRUE(t.hasQuiver);
    EXPECT_EQ(t.quiverId, 2);
    t = inv.tooltipAt(800, 600, game.world, cell(2, 0).x, cell(2, 0).y);
    EXPECT_TRUE(t.hasItem);
    EXPECT_EQ(t.itemId, 3);
    t = inv.tooltipAt(800, 600, game.world, 10, 600 - 100);
    EXPECT_TRUE(t.onHudButton);
    EXPECT_TRUE(t.open);
}

} // namespace
} // namespace qorsdl

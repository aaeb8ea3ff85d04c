// The item grid's stacking and packing, the inventory's synchronisation
// with the world, its slide, and the quick potions.
#include "qorsdl/src/ingame/inventory.h"
#include "qorsdl/src/ingame/item_grid.h"
#include "qorsdl/src/ingame/tests/ingame_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using namespace test;

// The grid as rows of "type:count" cells, row-major over the filled rows, up
// to the last filled cell.
std::string layout(const ItemGrid& grid) {
    std::string out;
    int last = -1;
    for (int p = 0; p < 80; ++p)
        if (!grid.slots[static_cast<std::size_t>(ItemGrid::slotIndex(p % 4, p / 4))].ids.empty())
            last = p;
    for (int p = 0; p <= last; ++p) {
        const auto& s = grid.slots[static_cast<std::size_t>(ItemGrid::slotIndex(p % 4, p / 4))];
        out += (p ? " " : "") + std::to_string(s.type) + ":" + std::to_string(s.ids.size());
    }
    return out;
}

TEST(ItemGrid, AddStacksUpToThirtyTwoThenStartsANewStack) {
    ItemGrid grid;
    grid.isStackable = [](std::uint16_t type) { return type != 9; };
    for (std::uint16_t id = 1; id <= 33; ++id)
        grid.add(id, 5);
    grid.add(100, 9);
    grid.add(101, 9);
    EXPECT_EQ(layout(grid), "5:32 5:1 9:1 9:1");
    EXPECT_EQ(grid.slotOf(33), ItemGrid::slotIndex(1, 0));
    EXPECT_FALSE(grid.put(ItemGrid::slotIndex(0, 0), 200, 5)); // full
    EXPECT_FALSE(grid.put(ItemGrid::slotIndex(2, 0), 201, 9)); // does not stack
    EXPECT_FALSE(grid.put(84, 202, 5));
    EXPECT_TRUE(grid.put(ItemGrid::slotIndex(1, 0), 203, 5));
}

TEST(ItemGrid, RemovingPacksAndMergesPartialStacks) {
    ItemGrid grid;
    grid.isStackable = [](std::uint16_t type) { return type != 9; };
    grid.add(1, 9);                            // cell 0
    grid.add(2, 4);                            // cell 1
    grid.put(ItemGrid::slotIndex(2, 0), 3, 4); // cell 2: a second stack of 4
    grid.put(ItemGrid::slotIndex(3, 0), 4, 9); // cell 3
    grid.put(ItemGrid::slotIndex(0, 1), 5, 6); // cell 4
    EXPECT_TRUE(grid.remove(1));
    EXPECT_EQ(layout(grid), "4:2 9:1 6:1"); // the second stack of 4 merged into the first
    EXPECT_FALSE(grid.remove(77));
    // The merged id went to the end of the later stack, which then moved forward.
    EXPECT_EQ(grid.orderedIds(), (std::vector<std::uint16_t>{3, 2, 4, 5}));
}

TEST(ItemGrid, MoveToAnEmptiedSourceMovesAndPacks) {
    ItemGrid grid;
    grid.add(1, 7);
    grid.add(2, 8);
    grid.add(3, 8);
    // A single item taken out of its slot and dropped on an empty cell moves.
    const int from = ItemGrid::slotIndex(0, 0);
    ASSERT_EQ(grid.takeFirst(from), 1);
    EXPECT_TRUE(grid.moveTo(from, ItemGrid::slotIndex(2, 0), 1, 7));
    EXPECT_EQ(layout(grid), "8:2 7:1");
    // One of a stack goes back onto its stack: the source is not empty.
    const int stack = ItemGrid::slotIndex(0, 0);
    ASSERT_EQ(grid.takeFirst(stack), 2);
    EXPECT_FALSE(grid.moveTo(stack, ItemGrid::slotIndex(3, 0), 2, 8));
    EXPECT_EQ(layout(grid), "8:2 7:1");
}

TEST(Inventory, UpdateFollowsTheWorldAndRetriesItemsWithoutRoom) {
    Game game;
    Inventory inv(game.things, game.art, game.modifiers, nullptr, *game.sprites, nullptr);
    game.give(1, kGold);
    for (std::uint16_t id = 10; id < 90; ++id) // 80 swords fill the grid
        game.give(id, kSword, id);
    game.give(200, kHelm, 500);
    game.give(201, kRedPotion, 400);
    inv.update(game.world, 1);
    EXPECT_EQ(inv.grid.orderedIds().size(), 80u);
    EXPECT_FALSE(inv.grid.slotOf(1));   // gold never shows
    EXPECT_FALSE(inv.grid.slotOf(201)); // no room
    // A slot frees: the waiting items come in, in sequence order.
    game.world.inventory.erase(10);
    inv.update(game.world, 2);
    EXPECT_TRUE(inv.grid.slotOf(201));
    EXPECT_FALSE(inv.grid.slotOf(200));
    EXPECT_EQ(inv.potions.slotCount[0], 1);
    // An id reused for another item leaves and comes back at the first free place.
    game.world.inventory.erase(11);
    game.world.inventory.erase(12);
    inv.update(game.world, 3);
    EXPECT_TRUE(inv.grid.slotOf(200));
    game.give(40, kMeat, 900);
    inv.update(game.world, 4);
    EXPECT_EQ(inv.grid.slots[static_cast<std::size_t>(*inv.grid.slotOf(40))].type, kMeat);
}

TEST(Inventory, ItemsArePlacedByTheirInventoryKey) {
    Game game;
    Inventory inv(game.things, game.art, game.modifiers, nullptr, *game.sprites, nullptr);
    game.give(5, kSword).id = 0; // a record whose own id field disagrees
    game.give(6, kBow).id = 0;
    inv.update(game.world, 1);
    EXPECT_EQ(inv.grid.orderedIds(), (std::vector<std::uint16_t>{5, 6}));
}

TEST(Inventory, SlideOffsets) {
    Game game;
    Inventory inv(game.things, game.art, game.modifiers, nullptr, *game.sprites, nullptr);
    std::vector<int> sounds;
    inv.playSound = [&](int id) { sounds.push_back(id); };
    inv.update(game.world, 100);
    inv.toggle();
    std::vector<int> offsets{inv.offset};
    for (std::uint32_t t = 101; t <= 104; ++t) {
        inv.update(game.world, t);
        offsets.push_back(inv.offset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{-225, -161, -97, -33, 0}));
    EXPECT_EQ(inv.mode, 2);
    inv.toggle();
    for (std::uint32_t t = 105; t <= 112; ++t)
        inv.update(game.world, t);
    EXPECT_EQ(inv.mode, 0);
    EXPECT_EQ(inv.offset, -225);
    EXPECT_EQ(sounds, (std::vector<int>{789, 790}));
    // A gap of more than 300 frames moves nothing for that update.
    inv.toggle();
    inv.update(game.world, 500);
    EXPECT_EQ(inv.offset, -225);
    inv.update(game.world, 501);
    EXPECT_EQ(inv.offset, -161);
    inv.toggle(); // closing from where it stood
    inv.update(game.world, 502);
    EXPECT_EQ(inv.offset, -193);
}

TEST(Inventory, QuickPotionsPreferMeatOverApples) {
    Game game;
    Inventory inv(game.things, game.art, game.modifiers, nullptr, *game.sprites, nullptr);
    game.give(1, kRedApple);
    game.give(2, kMeat);
    game.give(3, kMeat);
    game.give(4, kBluePotion);
    inv.update(game.world, 1);
    EXPECT_EQ(inv.potions.slotType[0], kMeat);
    EXPECT_EQ(inv.potions.slotCount[0], 2);
    EXPECT_EQ(inv.potions.slotCount[1], 1);
    EXPECT_EQ(inv.potions.itemFor(inv.grid, 1), 0x10004u);
    EXPECT_EQ(inv.potions.itemFor(inv.grid, 2), 0u);
    EXPECT_EQ(inv.potions.itemFor(inv.grid, 3), 0u);
    EXPECT_EQ(inv.roomFor(kMeat, 1, game.world, 0), 78); // 77 empty, and the meat stack (2 of 3)
    EXPECT_EQ(inv.roomFor(kMeat, 2, game.world, 0), 77);
    EXPECT_EQ(inv.roomFor(kMeat, 2, game.world, 0x800), 78); // 9 a stack in solo games
}

} // namespace
} // namespace qorsdl

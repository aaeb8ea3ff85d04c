// The creature cage: its slide, menu, commands, tooltips and highlights.
#include "qorsdl/src/ingame/creature_panel.h"
#include "qorsdl/src/ingame/tests/ingame_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using namespace test;

class Cage : public ::testing::Test {
protected:
    Cage() : panel(game.things, &table, *game.sprites, game.font.get()) {
        panel.sound = [this](int id) { sounds.push_back(id); };
    }
    void creature(int slot, std::uint16_t id, std::uint16_t type, int column, int row) {
        auto& c = game.world.creatures[static_cast<std::size_t>(slot)];
        c = {id, type, 1, row, column, true};
        game.world.creatureGrid[static_cast<std::size_t>(column * 2 + row)] = slot;
    }
    void show() {
        for (std::uint32_t t = 1; t <= 9; ++t)
            panel.update(game.world, t, 800, 600, 0, 0);
        ASSERT_EQ(panel.state, CreaturePanel::Shown);
    }

    Game game;
    qor::strings::StringTable table = stringTable({{"ccs:BANISH", u"Banish"},
                                                   {"ccs:OBSERVE", u"Observe"},
                                                   {"ccs:GUARD", u"Guard"},
                                                   {"ccs:ESCORT", u"Escort"},
                                                   {"ccs:HUNT", u"Hunt"},
                                                   {"thing.db:PlantName", u"Plant"}});
    CreaturePanel panel;
    std::vector<int> sounds;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> sent;
    CreaturePanel::CommandCallback command = [this](std::uint16_t id, std::uint8_t c) { sent.emplace_back(id, c); };
};

TEST_F(Cage, EightStepsInAndOut) {
    creature(0, 300, kBat, 0, 0);
    panel.update(game.world, 1, 800, 600, 0, 0); // the first update only records the clock
    EXPECT_EQ(panel.offset, -145);
    for (std::uint32_t t = 2; t <= 8; ++t)
        panel.update(game.world, t, 800, 600, 0, 0);
    EXPECT_EQ(panel.offset, -5);
    panel.update(game.world, 9, 800, 600, 0, 0);
    EXPECT_EQ(panel.state, CreaturePanel::Shown);
    EXPECT_EQ(panel.offset, 0);
    game.world.creatures[0].used = false;
    panel.update(game.world, 400, 800, 600, 0, 0); // a jump beyond 300 moves nothing
    EXPECT_EQ(panel.offset, 0);
    for (std::uint32_t t = 401; t <= 408; ++t)
        panel.update(game.world, t, 800, 600, 0, 0);
    EXPECT_EQ(panel.state, CreaturePanel::Hidden);
    EXPECT_EQ(panel.offset, -145);
    EXPECT_FALSE(panel.mouseUp(800, 600, game.world, command, 750, 50));
}

TEST_F(Cage, MenusSendCommands) {
    creature(0, 300, kBat, 0, 0);
    creature(1, 301, kPlant, 1, 0);
    show();
    // The group button at (left + 27, 12): left = 800 - 95.
    const float bx = 705 + 27 + 17, by = 12 + 17;
    EXPECT_EQ(panel.tooltip(800, 600, game.world, bx, by), "");
    game.world.creatureCommand = 5;
    EXPECT_EQ(panel.tooltip(800, 600, game.world, bx, by), "Hunt");
    EXPECT_EQ(panel.highlighted(800, 600, game.world, bx, by), (std::set<std::uint16_t>{300, 301}));
    ASSERT_TRUE(panel.mouseUp(800, 600, game.world, command, bx, by));
    ASSERT_TRUE(panel.menuOpen);
    EXPECT_EQ(panel.menu.top, 0); // near the top it starts at 0
    const float mx = panel.menu.left + 3;
    // OBSERVE is ignored by a group menu, which stays open.
    EXPECT_TRUE(panel.mouseUp(800, 600, game.world, command, mx, panel.menu.top + 14 + 5));
    EXPECT_TRUE(panel.menuOpen);
    EXPECT_TRUE(sent.empty());
    // GUARD (row 2) goes to the whole group.
    EXPECT_TRUE(panel.mouseUp(800, 600, game.world, command, mx, panel.menu.top + 28 + 5));
    EXPECT_EQ(sent, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0, 3}}));
    EXPECT_EQ(sounds, (std::vector<int>{791, 920, 898}));

    // One creature's menu sends OBSERVE with its id, and BANISH plays the gong.
    const float plantX = 705 + 5 + 38 + 10, plantY = 38 + 10;
    EXPECT_EQ(panel.tooltip(800, 600, game.world, plantX, plantY), "Plant");
    ASSERT_TRUE(panel.mouseUp(800, 600, game.world, command, plantX, plantY));
    EXPECT_TRUE(panel.mouseUp(800, 600, game.world, command, panel.menu.left + 3, panel.menu.top + 14 + 5));
    ASSERT_TRUE(panel.mouseUp(800, 600, game.world, command, plantX, plantY));
    EXPECT_TRUE(panel.mouseUp(800, 600, game.world, command, panel.menu.left + 3, panel.menu.top + 5));
    EXPECT_EQ(sent.back(), (std::pair<std::uint16_t, std::uint8_t>{301, 0}));
    EXPECT_EQ(sent[1], (std::pair<std::uint16_t, std::uint8_t>{301, 1}));
    EXPECT_EQ(sounds.back(), 777);
    EXPECT_TRUE(panel.isCarnivorousPlant(game.world, 301));
    EXPECT_FALSE(panel.isCarnivorousPlant(game.world, 300));
}

TEST_F(Cage, AMenuNearTheRightEdgeStaysOneUnitInside) {
    panel.openMenu(0, false, 800, 600, 798, 300);
    EXPECT_EQ(panel.menu.left + panel.menu.width, 799);
    EXPECT_GT(panel.menu.width, 8);
    panel.openMenu(0, false, 800, 600, 400, 598);
    EXPECT_EQ(panel.menu.top, 600 - 73);
}

TEST_F(Cage, AMenuClosesWhenItsCreatureLeaves) {
    creature(0, 300, kBat, 0, 0);
    show();
    const float x = 705 + 5 + 10, y = 38 + 10;
    ASSERT_TRUE(panel.mouseUp(800, 600, game.world, command, x, y));
    game.world.creatures[0].used = false;
    sounds.clear();
    panel.update(game.world, 10, 800, 600, x, y);
    EXPECT_FALSE(panel.menuOpen);
    EXPECT_EQ(sounds, (std::vector<int>{920}));
}

TEST_F(Cage, GridEntriesOutsideTheFourSlotsNameNone) {
    creature(0, 300, kBat, 0, 0);
    show();
    game.world.creatureGrid = {7, -5, 100000, 0};
    EXPECT_EQ(panel.slotAt(game.world, 800, 600, 705 + 5 + 10, 38 + 10), std::nullopt);
    EXPECT_EQ(panel.slotAt(game.world, 800, 600, 705 + 5 + 48, 38 + 48), 300);
    EXPECT_EQ(creatureAtCell(game.world, 2, 0), -1);
}

TEST_F(Cage, DrawsTheDiscAndTheHealthBar) {
    creature(0, 300, kBat, 0, 0);
    game.world.monitored[300] = {10, 20, 0};
    show();
    game.target.clear();
    panel.draw(game.target.renderer, game.world, 800, 600, 0, 0);
    // The picture's rectangle starts at (712, 40), 34 x 34: the grey disc in its middle.
    EXPECT_EQ(game.target.pixel(712 + 17, 40 + 17)[0], 115);
    // The bar at the right edge, half full from the bottom.
    EXPECT_EQ(game.target.pixel(712 + 33, 40 + 30)[1], 255);
    EXPECT_EQ(game.target.pixel(712 + 33, 40 + 5)[1], 100);
}

} // namespace
} // namespace qorsdl

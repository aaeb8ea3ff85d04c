// The way back after a death in a network game: when the line shows and
// what it names.
#include "qorsdl/src/screens/death_hint.h"

#include "client/world.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

qor::client::World worldWithMe(bool dead, std::uint32_t status, std::uint32_t flags) {
    qor::client::World world;
    world.localId = 7;
    world.gameFlags = flags;
    auto& me = world.players[7];
    me.id = 7;
    me.name = "Ann";
    me.dead = dead;
    me.status = status;
    return world;
}

TEST(DeathHint, ShownWhileDeadInANetworkGameOnly) {
    const struct {
        bool dead;
        std::uint32_t status, flags;
        bool shown;
    } cases[] = {
        {true, 0, 0x2100, true},   // an arena game
        {false, 0, 0x2100, false}, // alive
        {true, 1, 0x2100, false},  // watching
        {true, 0, 0x2800, false},  // solo: the death screen says what to do
        {true, 0, 0x3000, true},   // a quest: his press brings him back, as on any host
        {true, 1, 0x3000, false},  // a quest's observer
    };
    for (const auto& c : cases)
        EXPECT_EQ(deathHintText(worldWithMe(c.dead, c.status, c.flags), {"Space"}, {"LeftMouse"}).has_value(), c.shown)
            << c.dead << " " << c.status << " " << std::hex << c.flags;
    qor::client::World nobody;
    EXPECT_FALSE(deathHintText(nobody, {"Space"}, {}).has_value());
}

TEST(DeathHint, NamesTheKeysBoundToJumpAndAction) {
    const qor::client::World world = worldWithMe(true, 0, 0x2100);
    EXPECT_EQ(deathHintText(world, {"Space"}, {"LeftMouse"}),
              "You have fallen. Press Space or LeftMouse to come back.");
    EXPECT_EQ(deathHintText(world, {"Space", "J"}, {"LeftMouse", "Space"}),
              "You have fallen. Press Space, J or LeftMouse to come back.");
    EXPECT_EQ(deathHintText(world, {""}, {"Enter"}), "You have fallen. Press Enter to come back.");
    EXPECT_EQ(deathHintText(world, {}, {}), "You have fallen. Bind a key to Jump to come back.");
}

} // namespace
} // namespace qorsdl

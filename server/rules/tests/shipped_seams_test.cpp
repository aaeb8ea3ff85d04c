// The world as the shipped host builds it: every concern's own rules, and the
// game host's calls the only ones left doing nothing until it installs its own.

#include "server/rules/shipped_seams.h"

#include "server/collisions/collision_rules.h"
#include "server/combat/combat_rules.h"
#include "server/creatures/creature_rules.h"
#include "server/devices/device_rules.h"
#include "server/items/item_rules.h"
#include "server/maps/map_rules.h"
#include "server/motion/motion_rules.h"
#include "server/players/player_rules.h"
#include "server/script/script_rules.h"
#include "server/spells/ability_rules.h"
#include "server/spells/lasting_rules.h"
#include "server/spells/spell_rules.h"
#include "server/tests/map_fixture.h"
#include "server/world/simulation.h"
#include "server/world/sound_rules.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

namespace qor::server {
namespace {

// Whether a seam is exactly the shipped class of its concern (not a subclass
// a test or a later subsystem put there).
template <class Shipped, class Seam>
bool isShipped(const Seam* seam) {
    return seam && typeid(*seam) == typeid(Shipped);
}

void expectShipped(const WorldSeams& s) {
    EXPECT_TRUE(s.complete());
    EXPECT_TRUE(isShipped<SoundRules>(s.sound));
    EXPECT_TRUE(isShipped<MotionRules>(s.motion));
    EXPECT_TRUE(isShipped<CombatRules>(s.combat));
    EXPECT_TRUE(isShipped<DeviceRules>(s.device));
    EXPECT_TRUE(isShipped<CreatureRules>(s.creature));
    EXPECT_TRUE(isShipped<PlayerRules>(s.player));
    EXPECT_TRUE(isShipped<ItemRules>(s.item));
    EXPECT_TRUE(isShipped<SpellRules>(s.spell));
    EXPECT_TRUE(isShipped<LastingRules>(s.lasting));
    EXPECT_TRUE(isShipped<AbilityRules>(s.ability));
    EXPECT_TRUE(isShipped<CollisionRules>(s.collision));
    EXPECT_TRUE(isShipped<MapRules>(s.map));
    EXPECT_TRUE(isShipped<ScriptRules>(s.script));
    // The game host's own rules: the interfaces' do-nothing calls until it
    // installs its own.
    EXPECT_TRUE(isShipped<TeamSeams>(s.team));
    EXPECT_TRUE(isShipped<ModeSeams>(s.mode));
    EXPECT_TRUE(isShipped<QuestSeams>(s.quest));
}

TEST(ShippedSeams, EveryConcernHasItsOwnRules) {
    expectShipped(shippedSeams());
}

TEST(ShippedSeams, AWorldMadeOnTheShippedRulesRunsAMapOnThem) {
    installShippedSeams();
    const auto things = test::makeMapThings();
    Simulation::Options options;
    Simulation sim(things, options);
    qor::testdata::MapBuilder b;
    b.addWall(10, 10, 1);
    auto& ghoul = b.addObject("Ghoul", 10, 400, 400);
    ghoul.data = test::savedGhoulData(ghoul);
    b.addObject("Chest", 5, 300, 300);
    sim.loadMap(b.build(), "shipped.map");
    ASSERT_NE(sim.world, nullptr);
    expectShipped(*sim.world->seams);
    expectShipped(sim.seams());
    sim.run(30);
    EXPECT_EQ(sim.world->mapName, "shipped.map");
}

TEST(ShippedSeams, ASetWithAConcernMissingIsRefused) {
    WorldSeams partial = shippedSeams();
    partial.spell = nullptr;
    EXPECT_FALSE(partial.complete());
    EXPECT_THROW(installSeams(partial), std::invalid_argument);
    // The installed set is left as it was.
    expectShipped(installedSeams());
}

} // namespace
} // namespace qor::server

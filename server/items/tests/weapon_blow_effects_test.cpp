// A weapon's effects before the damage (drain mana, vampirism, venom,
// sympathy) as the world deals them: a sword swung by a player's Action
// control and an arrow flying into its target, frame by frame, with the
// shipped rules.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/players/player_input.h"
#include "server/world/player_record.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/net/player_input.h"
#include "qor/tables/modifier_db.h"

#include <gtest/gtest.h>

#include <optional>

namespace qor::server {
namespace {

using namespace object_flag;

qor::things::ThingDb blowThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3", "COLLIDE = PlayerCollide"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 500", "EXTENT = CIRCLE 12", "MATERIAL = FLESH",
                      "COLLIDE = MonsterCollide"});
    b.addTypeOfClass(
        "Skeleton", "MONSTER",
        {"SUBCLASS = MEDIUM_MONSTER + UNDEAD", "HEALTH = 500", "EXTENT = CIRCLE 12", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Arrow", "MISSILE", {"EXTENT = CENTER", "COLLIDE = ArrowCollide"});
    b.addFloor("Wood");
    return b.parsed();
}

// Modifier ids follow the records' order.
enum Modifier : std::uint8_t { Drain, Venom, Vampire, Sympathy, None = 255 };
constexpr const char* modifierText =
    "ENCHANTMENT\n"
    "Drain\nATTACKPREDAMAGEEFFECT = DrainManaEffect 0.5;\nEND\n"
    "Venom\nATTACKPREDAMAGEEFFECT = PoisonEffect 3;\nEND\n"
    "Vampire\nATTACKPREDAMAGEEFFECT = VampirismEffect 0.5;\nEND\n"
    "Sympathy\nATTACKPREDAMAGEEFFECT = SympathyEffect 0.2;\nEND\n"
    "END\n"
    "WEAPON_DEFINITIONS\n"
    "Sword\nDAMAGE_MIN = 100;\nDAMAGE_COEFFICIENT = 0;\nRANGE = 20;\nEND\n"
    "Arrow\nDAMAGE_MIN = 40;\nEND\n"
    "END\n";

// A wooden room to stand in.
qor::testdata::MapBuilder room() {
    qor::testdata::MapBuilder b;
    for (std::uint8_t x = 4; x < 30; ++x)
        for (std::uint8_t y = 4; y < 30; ++y)
            b.addFloor(x, y, 0);
    return b;
}

class WeaponBlowEffectsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = blowThings();
    qor::things::ModifierDb db{modifierText};
    SeamOverrides seams; // the shipped rules
    std::optional<Simulation> sim;

    void SetUp() override {
        Simulation::Options o = test::testOptions(1, &seams);
        o.modifiers = &db;
        sim.emplace(things, o);
        sim->loadMap(room().build(), "room");
        sim->playerAnimations.entries[27] = {6, 0}; // SWORD_STRIKE
    }
    World& w() { return *sim->world; }
    ServerObject& hero() {
        ServerObject& p = *w().createObject(things, "Hero", 500, 500);
        resetPlayerRecord(w(), p, 0, w().flags, 1);
        p.maxHealth = p.health = 200;
        p.playerData->lastHealth = 200;
        p.playerData->mana = 0;
        p.playerData->maxMana = 5000;
        p.playerData->stamina = 100;
        p.playerData->cursorX = p.x;
        p.playerData->cursorY = p.y;
        p.facing = 0;
        p.lastHurtFrame = w().frame + 1000; // no regeneration while it swings
        return p;
    }
    ServerObject& sword(ServerObject& p, std::array<std::uint8_t, 4> modifiers) {
        ServerObject& s = *w().createObject(things, "Sword", p.x, p.y);
        s.holderId = p.id;
        s.flags |= EQUIPPED;
        s.modifiers = modifiers;
        p.inventory.push_back(s.id);
        p.playerData->weaponId = s.id;
        p.playerData->weaponClasses = 0x100; // SWORD
        return s;
    }
    // The Action control as the client sends it, then frames until the
    // target is hurt (at most 20).
    void swingAt(ServerObject& p, ServerObject& target) {
        const std::vector<std::uint8_t> bytes = qor::net::encodePlayerInput({{6, 0}});
        queuePlayerInput(p, qor::net::decodePlayerInput(bytes.data(), bytes.size()));
        const std::uint16_t before = target.health;
        for (int i = 0; i < 20 && target.health == before; ++i)
            sim->step();
    }
};

TEST_F(WeaponBlowEffectsTest, ADrainingVenomousSwordDrainsAndPoisonsWhatItStrikes) {
    // Beside him a swordsman with a plain sword: his mana is what the
    // frames give a player without the drain.
    ServerObject& p = hero();
    sword(p, {None, None, Drain, Venom});
    ServerObject& ghoul = *w().createObject(things, "Ghoul", p.x + 25, p.y);
    ServerObject& q = hero();
    w().placeObject(q, w().frame, p.x, p.y + 300);
    sword(q, {None, None, None, None});
    ServerObject& other = *w().createObject(things, "Ghoul", q.x + 25, q.y);
    const std::vector<std::uint8_t> bytes = qor::net::encodePlayerInput({{6, 0}});
    queuePlayerInput(q, qor::net::decodePlayerInput(bytes.data(), bytes.size()));
    swingAt(p, ghoul);
    EXPECT_EQ(ghoul.health, 400);
    EXPECT_EQ(other.health, 400);
    EXPECT_EQ(p.playerData->mana - q.playerData->mana, 50); // half the blow's 100 from a creature
    EXPECT_GT(ghoul.poison, 0);
    EXPECT_EQ(other.poison, 0);
}

TEST_F(WeaponBlowEffectsTest, EachEffectBeforeTheDamageOfASwordBlow) {
    struct Case {
        const char* what;
        const char* victim;
        std::uint8_t modifier;
        std::uint16_t attackerHealth; // before, of 200
        std::uint16_t attackerAfter;
        bool poisoned;
    };
    for (const Case& c : {
             Case{"vampirism heals the attacker", "Ghoul", Vampire, 50, 100, false},
             Case{"not from the undead", "Skeleton", Vampire, 50, 50, false},
             Case{"sympathy hurts the attacker", "Ghoul", Sympathy, 200, 180, false},
             Case{"venom", "Skeleton", Venom, 200, 200, true},
             Case{"a plain sword", "Ghoul", None, 200, 200, false},
         }) {
        SCOPED_TRACE(c.what);
        ServerObject& p = hero();
        p.health = c.attackerHealth;
        p.playerData->lastHealth = c.attackerHealth;
        ServerObject& blade = sword(p, {None, None, c.modifier, None});
        ServerObject& victim = *w().createObject(things, c.victim, p.x + 25, p.y);
        swingAt(p, victim);
        EXPECT_EQ(victim.health, 400);
        EXPECT_EQ(p.health, c.attackerAfter);
        EXPECT_EQ(victim.poison > 0, c.poisoned);
        w().deleteObject(p);
        w().deleteObject(victim);
        w().deleteObject(blade);
        sim->step();
    }
}

TEST_F(WeaponBlowEffectsTest, AnArrowCarriesItsQuiversDrainAndVenom) {
    // As a bow shoots an arrow: the quiver's modifiers, its owner, its
    // flight. Beside it a plain arrow of another archer.
    auto shoot = [&](ServerObject& archer, std::array<std::uint8_t, 4> modifiers) -> ServerObject& {
        ServerObject& arrow = *w().spawnObject(things, "Arrow", w().frame, archer.x + 20, archer.y);
        arrow.ownerId = archer.id;
        arrow.modifiers = modifiers;
        arrow.vx = 8;
        return arrow;
    };
    ServerObject& p = hero();
    ServerObject& ghoul = *w().createObject(things, "Ghoul", p.x + 60, p.y);
    ServerObject& q = hero();
    w().placeObject(q, w().frame, p.x, p.y + 300);
    ServerObject& other = *w().createObject(things, "Ghoul", q.x + 60, q.y);
    ServerObject& arrow = shoot(p, {None, None, Drain, Venom});
    shoot(q, {None, None, None, None});
    for (int i = 0; i < 20 && (ghoul.health == 500 || other.health == 500); ++i)
        sim->step();
    EXPECT_EQ(ghoul.health, 460);
    EXPECT_EQ(other.health, 460);
    EXPECT_EQ(p.playerData->mana - q.playerData->mana, 20);
    EXPECT_GT(ghoul.poison, 0);
    EXPECT_EQ(other.poison, 0);
    EXPECT_TRUE(arrow.deleted);
}

} // namespace
} // namespace qor::server

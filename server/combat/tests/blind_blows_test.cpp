// A blow from one who cannot see: a blinded warrior's sword swung by his
// Action control in the world's frames, and a blinded creature's blow, find
// nothing to strike; an invisible foe before an attacker who sees is still
// struck.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/combat/melee.h"
#include "server/players/player_input.h"
#include "server/world/player_record.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/net/player_input.h"

#include <gtest/gtest.h>

#include <optional>

namespace qor::server {
namespace {

constexpr std::uint32_t enchantInvisible = 0, enchantBlinded = 2;

qor::things::ThingDb blindThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 3", "COLLIDE = PlayerCollide"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 12", "MATERIAL = FLESH",
                      "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Swordsman", "MONSTER",
                     {"SUBCLASS = NPC", "HEALTH = 100", "EXTENT = CIRCLE 10", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "EXTENT = CIRCLE 4"});
    b.addFloor("Wood");
    return b.parsed();
}

class BlindBlowsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = blindThings();
    SeamOverrides seams; // the shipped rules
    std::optional<Simulation> sim;

    void SetUp() override {
        sim.emplace(things, test::testOptions(1, &seams));
        qor::testdata::MapBuilder b;
        for (std::uint8_t x = 4; x < 30; ++x)
            for (std::uint8_t y = 4; y < 30; ++y)
                b.addFloor(x, y, 0);
        sim->loadMap(b.build(), "room");
        sim->playerAnimations.entries[27] = {6, 0}; // SWORD_STRIKE
    }
    World& w() { return *sim->world; }
    ServerObject& swordsman() {
        ServerObject& p = *w().createObject(things, "Hero", 500, 500);
        resetPlayerRecord(w(), p, 0, w().flags, 1);
        p.maxHealth = p.health = 100;
        p.playerData->lastHealth = 100;
        p.playerData->stamina = 100;
        p.playerData->cursorX = p.x;
        p.playerData->cursorY = p.y;
        p.facing = 0;
        ServerObject& s = *w().createObject(things, "Sword", p.x, p.y);
        s.holderId = p.id;
        p.inventory.push_back(s.id);
        p.playerData->weaponId = s.id;
        p.playerData->weaponClasses = 0x100;
        return p;
    }
    // The Action control as the client sends it, then the frames of the swing.
    void swing(ServerObject& p) {
        const std::vector<std::uint8_t> bytes = qor::net::encodePlayerInput({{6, 0}});
        queuePlayerInput(p, qor::net::decodePlayerInput(bytes.data(), bytes.size()));
        for (int i = 0; i < 12; ++i)
            sim->step();
    }
};

TEST_F(BlindBlowsTest, ABlindedWarriorsSwordStrikesNothing) {
    for (const bool blinded : {true, false}) {
        SCOPED_TRACE(blinded ? "blinded" : "seeing");
        ServerObject& p = swordsman();
        ServerObject& ghoul = *w().createObject(things, "Ghoul", p.x + 25, p.y);
        if (blinded)
            w().enchant(p, enchantBlinded, 300, 1);
        swing(p);
        EXPECT_EQ(ghoul.health < 50, !blinded);
        w().deleteObject(ghoul);
        w().deleteObject(p);
        sim->step();
    }
}

TEST_F(BlindBlowsTest, ABlindedCreaturesBlowStrikesNothingAndTheSeeingStrikeTheInvisible) {
    struct Case {
        const char* what;
        bool blinded, invisibleTarget, struck;
    };
    for (const Case& c : {Case{"blinded", true, false, false}, Case{"seeing", false, false, true},
                          Case{"an invisible foe", false, true, true}}) {
        SCOPED_TRACE(c.what);
        ServerObject& npc = *w().createObject(things, "Swordsman", 800, 800);
        npc.facing = 0;
        npc.team = 1;
        ServerObject& foe = swordsman();
        w().placeObject(foe, w().frame, npc.x + 25, npc.y);
        foe.team = 2;
        sim->step();
        if (c.blinded)
            w().enchant(npc, enchantBlinded, 300, 1);
        if (c.invisibleTarget)
            w().enchant(foe, enchantInvisible, 300, 1);
        const std::uint16_t before = foe.health;
        // The blow an NPC's sword swing gives the world.
        MeleeBlow blow;
        blow.amount = 10;
        blow.damageType = 0;
        blow.reach = 30 + npc.shapeRadius;
        blow.sides = 1;
        w().updateGrid();
        Fight ctx = sim->fight(w().frame);
        w().meleeHit(ctx, npc, blow);
        EXPECT_EQ(foe.health < before, c.struck);
        w().deleteObject(foe);
        w().deleteObject(npc);
        sim->step();
    }
}

} // namespace
} // namespace qor::server

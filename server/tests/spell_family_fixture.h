#pragma once

// A small world for the lasting spell families: a player hero, monsters, an
// obelisk, a staff and the objects the spells make, with the rules they read.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/spells/lasting_spells.h"
#include "server/world/monster_data.h"
#include "server/world/player_data.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server::test {

inline qor::things::ThingDb spellFamilyThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Dragon", "MONSTER", {"SUBCLASS = LARGE_MONSTER", "HEALTH = 500", "EXTENT = CIRCLE 30"});
    b.addTypeOfClass("Obelisk", "IMMOBILE", {"SUBCLASS = VISIBLE_OBELISK", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("OrbStaff", "WEAPON", {"EXTENT = CIRCLE 5"});
    b.addType("Glyph");
    b.addTypeOfClass("UndeadKiller", "MISSILE", {"EXTENT = CENTER"});
    for (const char* t : {"SmallFlame", "MediumFlame", "Flame"})
        b.addTypeOfClass(t, "FIRE", {"EXTENT = CIRCLE 5"});
    b.addType("ForceOfNatureCharge");
    b.addTypeOfClass("DeathBall", "MISSILE", {"SPEED = 6", "EXTENT = CIRCLE 8"});
    b.addType("ManaBombCharge");
    b.addType("Moonglow");
    for (std::uint32_t id : {8u, 21u, 22u, 24u, 28u, 31u, 35u, 43u, 51u, 54u, 56u, 59u, 67u, 116u})
        b.addSpell(id, 10);
    return b.parsed();
}

// Sight and walls are clear everywhere.
class ClearSeams : public SeamOverrides {
public:
    std::vector<int> shakes;
    bool traceRay(World&, std::uint32_t, float, float, float, float) override { return true; }
    bool canSee(World&, const ServerObject&, const ServerObject&) override { return true; }
    void jiggle(World&, std::int32_t strength, float, float) override { shakes.push_back(strength); }
};

class SpellFamilyTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = spellFamilyThings();
    ClearSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    qor::things::GameData rules{
        "ChannelLifeCoeff = 2 3 4 5 6;\nManaDrainCoeff = 4 5 6 7 8;\nManaDrainRange = 300;\n"
        "LightningRange = 300;\nEnergyBoltDamage = 1.5 2 2.5 3 3.5;\n"
        "EnergyBoltGlyphDamage = 25;\nLightningSearchTime = 30;\nPlasmaDamage = 5;\n"
        "PlasmaDamageDodariz = 1;\nPlasmaSearchTime = 40;\nTurnUndeadKillPoints = 10 20 30;\n"
        "ShieldDuration = 300 600;\nShieldHealth = 50 100;\n"
        "MoonglowEnchantmentDuration = 900;\nManaBombInitPower = 20 30 40;\n"
        "ManaBombDeltaPower = 1.5 2 2.5;\nManaBombGlyphDuration = 100;\n"
        "ManaBombInRadius = 50;\nManaBombOutRadius = 150;\nManaBombShakeMag = 20;\n"
        "TagDurationPerLevel = 100;\n"};
    World& w() { return *sim.world; }

    void SetUp() override {
        w().gameData = &rules;
        w().frame = 100;
    }
    Fight fight() {
        Fight f = sim.fight(w().frame);
        f.things = &things;
        return f;
    }
    ServerObject& make(std::string_view type, float x = 500, float y = 500) {
        ServerObject* o = w().spawnObject(things, type, w().frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player(float x = 500, float y = 500, std::uint16_t mana = 100) {
        ServerObject& p = make("Hero", x, y);
        PlayerData& d = p.playerData.make();
        d.characterClass = 1;
        d.mana = mana;
        d.maxMana = 200;
        p.health = p.maxHealth = 100;
        return p;
    }
    ServerObject& monster(std::string_view type = "Ghoul", float x = 500, float y = 500) {
        ServerObject& m = make(type, x, y);
        m.health = m.maxHealth = 100;
        return m;
    }
    // Starts a lasting spell as the cast switch does; whether it runs.
    bool start(std::uint32_t spell, ServerObject* caster, ServerObject* target, std::int32_t level = 2,
               std::uint32_t duration = 0, ServerObject* glyph = nullptr, float x = 0, float y = 0) {
        w().updateGrid();
        Fight f = fight();
        return Spells::startLasting(f, spell, caster, caster, glyph ? glyph : caster, target, x, y, level, duration,
                                    false);
    }
    // One frame of the lasting pass; the frame counter moves on after it.
    void pass() {
        w().updateGrid();
        Fight f = fight();
        Spells::runLasting(f);
        ++w().frame;
    }
    DurationSpell* record(std::uint32_t spell) {
        for (DurationSpell& r : w().lastingSpells.records)
            if (r.spell == spell)
                return &r;
        return nullptr;
    }
    // Whether the spell's record is still listed and not stopped.
    bool running(std::uint32_t spell) {
        const DurationSpell* r = record(spell);
        return r && !r->ended;
    }
    std::size_t points(std::uint8_t code) const {
        std::size_t n = 0;
        for (const OutgoingMessage& m : sim.world->clientMessages)
            n += !m.bytes.empty() && m.bytes[0] == code;
        return n;
    }
    std::size_t sounds(std::uint32_t id) const {
        std::size_t n = 0;
        for (const SoundEvent& e : sim.world->soundEvents)
            n += e.sound == id;
        return n;
    }
    std::vector<ServerObject*> ofType(std::string_view type) {
        std::vector<ServerObject*> out;
        for (auto& [id, o] : w().objects)
            if (atomName(o.typeAtom) == type && !o.deleted)
                out.push_back(&o);
        return out;
    }
};

} // namespace qor::server::test

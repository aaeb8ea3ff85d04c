#pragma once

// A world with player units whose update, input and attacks run for real,
// and seams that record what they reach in the spells, abilities and rules.

#include "server/tests/world_fixture.h"

#include "server/combat/melee.h"
#include "server/players/player_input.h"
#include "server/players/player_update.h"
#include "server/world/player_action.h"
#include "server/world/player_record.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <utility>

namespace qor::server::test {

inline qor::things::ThingDb makePlayerThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
    b.addTypeOfClass("WarHammer", "WEAPON", {"SUBCLASS = HAMMER"});
    b.addTypeOfClass("FireStaff", "WEAPON + WAND", {"SUBCLASS = STAFF_FIREBALL"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 12"});
    return b.parsed();
}

struct UnitSeams : RecordingSeams {
    std::vector<std::uint32_t> sounds;
    std::vector<MeleeBlow> blows;
    std::vector<std::uint8_t> gestures;
    std::vector<std::int32_t> jiggles;
    std::set<std::uint32_t> abilities;
    std::int32_t warcryValue = 0;
    std::int64_t material = -1;
    bool hits = false;

    void updatePlayer(Fight& ctx, ServerObject& unit, const PlayerAnimationTable& table) override {
        note("updatePlayer");
        PlayerRules::updatePlayer(ctx, unit, table);
    }
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    bool meleeHit(Fight&, ServerObject&, const MeleeBlow& blow) override {
        blows.push_back(blow);
        return hits;
    }
    bool abilityActive(World&, const ServerObject&, std::uint32_t ability) override {
        return abilities.count(ability) != 0;
    }
    std::int32_t activeAbility(World&, const ServerObject&, std::uint32_t ability) override {
        return ability == 2 && abilities.count(2) ? warcryValue : 0;
    }
    void endAbility(World&, ServerObject&, std::uint32_t) override { note("endAbility"); }
    void finishChant(Fight&, ServerObject&) override { note("finishChant"); }
    void addGesture(Fight&, ServerObject&, std::uint8_t g) override { gestures.push_back(g); }
    void castQueued(Fight&, ServerObject&, bool newest, ServerObject*) override {
        note(newest ? "castNewest" : "castOldest");
    }
    void stopChannelling(Fight&, ServerObject&) override { note("stopChannelling"); }
    void useStaff(Fight&, ServerObject&, ServerObject&) override { note("useStaff"); }
    void fireStaff(Fight&, ServerObject&, ServerObject&) override { note("fireStaff"); }
    void throwWeapon(Fight&, ServerObject&, ServerObject&) override { note("throwWeapon"); }
    void shoot(Fight&, ServerObject&, ServerObject&) override { note("shoot"); }
    void respawnPlayer(Fight&, ServerObject&) override { note("respawnPlayer"); }
    void outOfLives(Fight&, ServerObject&) override { note("outOfLives"); }
    void releaseHarpoon(Fight&, ServerObject&, bool) override { note("releaseHarpoon"); }
    void jiggle(World&, std::int32_t strength, float, float) override { jiggles.push_back(strength); }
    std::int64_t floorMaterial(World&, float, float) override { return material; }
};

class PlayerUnitTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makePlayerThings();
    UnitSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    PlayerAnimationTable table;

    World& w() { return *sim.world; }
    ServerObject& player(const char* type = "Hero", std::uint8_t characterClass = 0) {
        ServerObject& p = *w().createObject(things, type, 100, 100);
        resetPlayerRecord(w(), p, characterClass, w().flags, 1);
        p.playerData->cursorX = p.x; // the cursor on the unit: it walks
        p.playerData->cursorY = p.y;
        return p;
    }
    void update(ServerObject& p, std::uint32_t now) {
        Fight ctx = sim.fight(now);
        w().updatePlayer(p, now, table, ctx);
    }
    void queue(ServerObject& p, std::initializer_list<std::pair<std::uint8_t, std::int32_t>> pairs) {
        std::vector<qor::net::ControlEntry> entries;
        for (auto [code, value] : pairs)
            entries.push_back({code, value});
        queuePlayerInput(p, entries);
    }
    // Queues and handles the entries at frame 1000; whether the state changed.
    bool handle(ServerObject& p, std::initializer_list<std::pair<std::uint8_t, std::int32_t>> pairs,
                std::uint32_t now = 1000, bool withThings = true) {
        queue(p, pairs);
        Fight ctx = sim.fight(now);
        if (!withThings)
            ctx.things = nullptr;
        const std::uint8_t before = p.playerData->action;
        w().handlePlayerInput(p, now, false, ctx);
        p.playerData->inputs.clear();
        return p.playerData->action != before;
    }
};

} // namespace qor::server::test

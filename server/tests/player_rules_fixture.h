#pragma once

// A simulation with recording seams and player units, for the tests of the
// player rules (levels, awards, journal, camper alarm, regions, item effects).

#include "server/tests/world_fixture.h"

#include "server/world/player_record.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qor::server::test {

struct PlayerRecording : RecordingSeams {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sounds; // {source id, sound}
    std::vector<std::string> handlers;                           // handler names run
    std::vector<std::uint32_t> secretsCounted;
    std::vector<std::uint32_t> casts;
    void playSound(World&, const ServerObject& source, std::uint32_t sound) override {
        sounds.emplace_back(source.id, sound);
    }
    void runScriptHandler(Fight&, ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t) override {
        handlers.push_back((slot.atom ? slot.atom->name : std::string("-")) + "@" + std::to_string(caller));
    }
    void countSecret(World&, ServerObject& player) override { secretsCounted.push_back(player.id); }
    bool castSpell(Fight&, std::uint32_t spell, ServerObject&, ServerObject*, std::uint8_t, float, float) override {
        casts.push_back(spell);
        return true;
    }
    // The real camper alarm and item effects, not the recording ones.
    void camperAlarm(World& world, std::uint32_t& frame) override { PlayerRules::camperAlarm(world, frame); }
    void itemModifierEffects(Fight& fight, ServerObject& unit) override { ItemRules::itemModifierEffects(fight, unit); }
    std::size_t soundCount(std::uint32_t sound) const {
        std::size_t n = 0;
        for (const auto& s : sounds)
            n += s.second == sound;
        return n;
    }
};

class PlayerRulesTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    PlayerRecording seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    // A player unit of the class in the slot, with a fresh record.
    ServerObject& player(std::uint8_t slot = 0, std::uint8_t cls = 1, float x = 100, float y = 100) {
        ServerObject& p = *w().createObject(things, "Hero", x, y);
        resetPlayerRecord(w(), p, cls, w().flags, 1);
        p.playerData->slot = slot;
        return p;
    }
    // The messages queued for a target, in order.
    std::vector<std::vector<std::uint8_t>> messagesTo(std::uint32_t target) const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : sim.world->clientMessages)
            if (m.target == target)
                out.push_back(m.bytes);
        return out;
    }
    std::vector<std::vector<std::uint8_t>> messagesWithCode(std::uint8_t code) const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : sim.world->clientMessages)
            if (!m.bytes.empty() && m.bytes[0] == code)
                out.push_back(m.bytes);
        return out;
    }
};

} // namespace qor::server::test

#pragma once

// Drives a small world of armed player units with arbitrary bytes read as
// what hostile clients could send: batches of (code, value) pairs of any
// code and value, cursor points, floods; interleaved with world steps,
// damage and a hostile animation table. Answers whether every unit stayed in
// range after every step: stamina at most 102, health at most its maximum,
// mana at most its maximum, no queue above its cap.

#include "server/combat/damage.h"
#include "server/players/player_input.h"
#include "server/world/player_action.h"
#include "server/world/player_record.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/net/player_input.h"
#include "qor/things/thing_db.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qor::server::fuzzing {

inline qor::things::ThingDb playerInputThings() {
    qor::things::ThingDb db;
    auto add = [&](const char* name, std::initializer_list<const char*> lines) {
        auto& t = db.types.emplace_back();
        t.name = name;
        for (const char* l : lines)
            t.lines.emplace_back(l);
    };
    add("Hero", {"CLASS = PLAYER", "EXTENT = CIRCLE 10"});
    add("PlayerFemale", {"CLASS = PLAYER", "EXTENT = CIRCLE 10"});
    add("Sword", {"CLASS = WEAPON", "SUBCLASS = SWORD"});
    add("WarHammer", {"CLASS = WEAPON", "SUBCLASS = HAMMER"});
    add("FireStaff", {"CLASS = WAND + WEAPON", "SUBCLASS = STAFF_FIREBALL"});
    add("Bow", {"CLASS = WEAPON", "SUBCLASS = BOW"});
    add("Crossbow", {"CLASS = WEAPON", "SUBCLASS = CROSSBOW"});
    add("Chakram", {"CLASS = WEAPON", "SUBCLASS = CHAKRAM"});
    add("Ghoul", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 12"});
    db.buildIndex();
    return db;
}

class ByteStream {
public:
    ByteStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

inline bool unitsInRange(World& world) {
    for (auto& [id, o] : world.objects) {
        if (!o.playerData)
            continue;
        const PlayerData& pd = *o.playerData;
        if (pd.stamina > 102 || o.health > o.maxHealth || (pd.maxMana != 0 && pd.mana > pd.maxMana) ||
            pd.inputs.size() > playerInputLimit)
            return false;
    }
    return true;
}

struct StormResult {
    bool inRange = true;
    int steps = 0;
    std::size_t units = 0;
};

// Runs one input; whether the units stayed in range throughout.
inline StormResult runPlayerInput(const qor::things::ThingDb& things, const std::uint8_t* data, std::size_t size) {
    ByteStream in(data, size);
    Simulation::Options options;
    options.seed = 1;
    options.roundTowardZero = 1;
    Simulation sim(things, options);
    World& w = *sim.world;
    static constexpr std::array<std::uint32_t, 8> kinds = {0x2100,
                                                           0x2000,
                                                           world_flag::Quest,
                                                           world_flag::Solo,
                                                           0x2100 | world_flag::ChatMap,
                                                           world_flag::Elimination | 0x2000,
                                                           0x2000 | world_flag::Quest,
                                                           0};
    const std::uint8_t setup = in.byte();
    w.flags = kinds[setup & 7];
    w.autoRespawn = (setup >> 3) & 1;
    w.noUnarmedAttack = (setup >> 4) & 1;
    w.scoreLimits[1] = static_cast<std::uint16_t>((setup >> 5) & 3);
    // A hostile animation table: any frame count and delay, -1 included.
    for (int i = 0; i < 12; ++i) {
        const std::uint8_t index = in.byte();
        const auto frames = static_cast<std::int8_t>(in.byte());
        const auto delay = static_cast<std::int8_t>(in.byte());
        if (index < playerAnimationCount)
            sim.playerAnimations.entries[index] = {frames, delay};
    }
    struct Kit {
        const char* type;
        std::uint32_t classes;
        std::uint8_t characterClass;
    };
    static constexpr std::array<Kit, 7> kits = {{{nullptr, 0, 0},
                                                 {nullptr, 0, 1},
                                                 {"Sword", 0x100, 0},
                                                 {"WarHammer", 0x4000, 0},
                                                 {"FireStaff", 0x80000, 1},
                                                 {"Bow", 0x4, 2},
                                                 {"Chakram", 0x40, 0}}};
    std::vector<std::uint32_t> players;
    for (std::size_t i = 0; i < kits.size(); ++i) {
        ServerObject* p = w.createObject(things, i % 2 ? "PlayerFemale" : "Hero", 100.0f + 30.0f * i, 200);
        if (!p)
            return {};
        resetPlayerRecord(w, *p, kits[i].characterClass, w.flags, 1);
        p->playerData->slot = static_cast<std::uint8_t>(i);
        p->maxHealth = p->health = 100;
        p->playerData->maxMana = 50;
        p->baseSpeed = p->speed = 3;
        p->carryCapacity = static_cast<std::uint16_t>(in.byte());
        p->playerData->strength = in.byte();
        if (kits[i].type) {
            ServerObject* weapon = w.createObject(things, kits[i].type, 0, 0);
            if (weapon) {
                weapon->maxCharges = in.byte() & 3;
                weapon->charges = in.byte() & 3;
                weapon->weight = in.byte();
                p->inventory.push_back(weapon->id);
                p->playerData->weaponId = weapon->id;
                p->playerData->weaponClasses = kits[i].classes;
            }
        }
        players.push_back(p->id);
    }
    std::vector<qor::net::ControlEntry> batch;
    int steps = 0;
    while (!in.empty() && steps < 400) {
        const std::uint8_t op = in.byte();
        ServerObject* p = w.objectById(players[in.byte() % players.size()]);
        switch (op % 5) {
            case 0: {
                batch.clear();
                // Mostly small batches, now and then a flood about the cap.
                const std::size_t b = in.byte();
                const std::size_t n = b < 240 ? b % 24 : 100 + (b - 240) * 2;
                for (std::size_t i = 0; i < n && !in.empty(); ++i) {
                    const std::uint8_t code = in.byte();
                    batch.push_back({code, static_cast<std::int32_t>(in.word())});
                }
                if (p)
                    queuePlayerInput(*p, batch);
                break;
            }
            case 1:
            case 2:
                sim.step();
                ++steps;
                break;
            case 3:
                if (p && p->playerData) {
                    Fight ctx = sim.fight(w.frame);
                    w.damage(ctx, *p, nullptr, 0, in.byte(), in.byte() % 18);
                }
                break;
            default:
                if (p && p->playerData) {
                    p->playerData->cursorX = static_cast<float>(in.word() % 6000);
                    p->playerData->cursorY = static_cast<float>(in.word() % 6000);
                    p->playerData->cursorTarget = in.byte() < 128 ? players[in.byte() % players.size()] : in.word();
                    p->playerData->inputLock = in.byte() & 3;
                }
                break;
        }
        if (!unitsInRange(w))
            return {false, steps, players.size()};
    }
    return {true, steps, players.size()};
}

} // namespace qor::server::fuzzing

#pragma once

#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_fixtures.h"
#include "qor/map/xfer_items.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qor/map/xfer_monster_generator.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace qor::map::xfer {

// The record of a kind that stores no data.
struct Default {
    bool operator==(const Default&) const = default;
};

inline Default readDefault(ByteReader&, std::uint16_t, XferTypeBits) { return {}; }

// The whole xfer data of a record older than version 60, kept as stored.
struct RawBytes {
    std::vector<std::uint8_t> bytes;
    bool operator==(const RawBytes&) const = default;
};

} // namespace qor::map::xfer

namespace qor::map {

// One object's kind data decoded. Alternatives 0 to 27 follow the rows of
// xferReaders; 28 holds data older than version 60. Other code selects
// per-kind behaviour by this order: never reorder it.
using XferRecord = std::variant<
    xfer::Default,           // 0
    xfer::SpellPagePedestal, // 1
    xfer::Readable,          // 2
    xfer::Exit,              // 3
    xfer::Door,              // 4
    xfer::Trigger,           // 5
    xfer::Hole,              // 6
    xfer::Transporter,       // 7
    xfer::Elevator,          // 8
    xfer::ElevatorShaft,     // 9
    xfer::Mover,             // 10
    xfer::Glyph,             // 11
    xfer::InvisibleLight,    // 12
    xfer::Sentry,            // 13
    xfer::SpellReward,       // 14
    xfer::AbilityReward,     // 15
    xfer::FieldGuide,        // 16
    xfer::Weapon,            // 17
    xfer::Armor,             // 18
    xfer::Ammo,              // 19
    xfer::Team,              // 20
    xfer::Gold,              // 21
    xfer::Obelisk,           // 22
    xfer::ToxicCloud,        // 23
    xfer::RewardMarker,      // 24
    xfer::Monster,           // 25
    xfer::Npc,               // 26
    xfer::MonsterGenerator,  // 27
    xfer::RawBytes>;         // 28

inline constexpr std::size_t rawBytesAlternative = 28;

} // namespace qor::map

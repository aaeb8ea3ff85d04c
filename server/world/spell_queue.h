#pragma once

// What the host keeps about a player's spellcasting between its request and
// the chant that speaks it: the listed spells and where the chant stands.

#include "qor/things/gesture_sequence.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qor::server {

struct SpellQueue {
    std::array<std::uint32_t, 5> spells{};
    std::uint8_t count = 0;
    std::uint8_t position = 0;
    std::uint8_t gesturePosition = 0;
    std::uint32_t frame = 0;
    std::uint8_t extra = 0;
    bool asTrap = false;
    bool active = false;
};

// Per player: the hint and cast-lock bytes, the cast-start mark and frame
// (0 when no cast is in progress), its queue and the
// gestures spoken so far (a value while the sequence is active).
struct SpellCaster {
    std::uint8_t hint = 0;
    std::uint8_t castLock = 0;
    std::uint8_t castStartMark = 0;
    std::uint32_t castingStartFrame = 0;
    SpellQueue queue;
    qor::things::GestureSequence gestures;
    // The chant: a copy of the gestures after each one spoken (what a
    // finished chant casts), the target fixed when it ends, and the spells
    // of a trap already paid for (0 unused).
    qor::things::GestureSequence spokenGestures;
    std::uint32_t castTargetId = 0;
    std::array<std::uint32_t, 5> queuedSpells{};
    std::uint8_t queuedCount = 0;
};

} // namespace qor::server

#pragma once

// One sound's loudness and pan as the choice of a client's sounds computes
// them, for the tests to hold against the plain arithmetic.

#include "server/world/sound_loudness.h"
#include "server/world/world_sounds.h"

#include <cstdint>

namespace qor::server {

// The loudness 0..100 of a sound at (sx, sy) heard at (lx, ly).
inline std::int32_t soundVolume(const SoundSetting& setting, float sx, float sy, float lx, float ly) {
    const std::int32_t r = setting.range;
    if (r <= 0)
        return 0;
    const double squared = loudness::squaredDistance(sx, sy, static_cast<double>(lx), static_cast<double>(ly));
    const double reach = static_cast<double>(r);
    if (squared >= reach * reach)
        return 0;
    return loudness::loudnessWithin(r, squared, loudness::reciprocalOf(r));
}

// The pan byte of a sound dx units right of the view centre.
inline std::int8_t soundPan(float dx, float panExtent) {
    return loudness::panFor(dx, static_cast<double>(loudness::panDivisor(panExtent)));
}

} // namespace qor::server

#pragma once
// What each sound id plays: loudness, reach, priority, pitch spread, repeats,
// gaps and the bag samples of its variants, folded from the thing database's
// sound definitions and event patches.

#include "qor/audio/sound_names.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qor::audio {

class AudioBag;

struct SoundEvent {
    static constexpr std::uint32_t kRepeat = 0x1;
    static constexpr std::uint32_t kRandomOrder = 0x2;
    static constexpr std::uint32_t kVariants = 0x4;
    static constexpr std::uint32_t kFirstDelay = 0x8;
    static constexpr std::uint32_t kNewestWins = 0x10;
    static constexpr std::size_t kMaxSamples = 32;

    bool defined = false;
    std::uint32_t flags = 0;
    std::int32_t volume = 16384;
    std::int32_t priority = 1;
    std::int32_t instanceLimit = 0;
    std::int32_t repeatCount = 0;
    std::int32_t range = 600;
    std::int32_t pitchLow = 0;
    std::int32_t pitchHigh = 0;
    std::uint32_t gapLow = 0;
    std::uint32_t gapHigh = 0;
    std::uint16_t word = 0;
    std::vector<std::uint16_t> samples;

    // Replaces the samples by the bag entries of the names (at most 32 found);
    // names the bag lacks go to `missing`.
    void setSamples(const std::vector<std::string>& names, const AudioBag& bag, std::vector<std::string>& missing);
};

struct SoundEventTable {
    std::array<SoundEvent, kSoundNameCount> events{};
    std::vector<std::string> missing;
};

void buildSoundEvents(SoundEventTable& table, const things::ThingDb& db, const AudioBag& bag);

} // namespace qor::audio

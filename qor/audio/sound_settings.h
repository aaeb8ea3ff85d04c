#pragma once
// What the host's world needs to know of each sound id to decide who hears
// it: its reach, whether creatures hear it, how many copies a listener gets
// in one frame and whether it has any sample at all. Folded from the thing
// database's sound definitions and their overrides; the world never reads
// the samples themselves.

#include "qor/audio/sound_names.h"

#include <array>
#include <cstdint>

namespace qor::things {
class ThingDb;
}

namespace qor::audio {

struct SoundSetting {
    std::int32_t range = 600;  // world units; a listener this far hears nothing
    std::int32_t hearing = 0;  // creature-hearing bits; 0 creatures ignore it
    std::int32_t value2 = 0;   // the definition's loudness, kept as given
    std::int32_t variants = 0; // sample names; a sound with none is never sent
    std::uint8_t flags = 0;    // 2 defined; 0x10 older equal copies rank first
    std::int32_t limit = 0;    // copies one listener hears in a frame; 0 no limit
};

inline constexpr std::size_t kSoundSettingCount = 1024;
using SoundSettingTable = std::array<SoundSetting, kSoundSettingCount>;

// The settings of every sound id: cleared (reach 600), then each definition
// of the database in order, then each override in order. Names that are no
// stock sound are skipped. A pure function of the database.
void buildSoundTable(SoundSettingTable& out, const things::ThingDb& things);

} // namespace qor::audio

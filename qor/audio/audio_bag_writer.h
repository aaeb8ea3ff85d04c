#pragma once
// The content tool's side of the sound bag: a strict reader and a writer of
// "Audio.idx", and a writer of a new pair whose named samples are replaced.

#include "qor/audio/pcm.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::audio {

struct AudioIndexEntry {
    std::string name;      // cut at the first zero byte
    std::string nameBytes; // the 16 bytes as read, so that padding survives
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t flags = 0;     // 0x1 stereo, 0x4 16-bit, 0x8 IMA ADPCM
    std::uint32_t blockSize = 0; // 0 where the format has none
};

// "Audio.idx" in file order.
struct AudioIndex {
    std::uint32_t firstWord = 0;   // carried, not interpreted
    std::uint32_t entryFormat = 0; // 1: entries without the block size
    std::vector<AudioIndexEntry> entries;
};

// A sample of the bag to be replaced: its name (an extension is ignored) and
// the sound.
struct SampleReplacement {
    std::string name;
    Pcm pcm;
};

// FormatError "Audio.idx: ... at offset N", also for bytes after the last
// entry.
AudioIndex readAudioIndex(std::span<const std::uint8_t> bytes);
// The bytes of the index; std::length_error for a name that does not fit.
std::vector<std::uint8_t> encodeAudioIndex(const AudioIndex& index);
// The first entry named as the sample (extension dropped, ASCII case
// ignored).
std::optional<std::size_t> findIndexEntry(const AudioIndex& index, std::string_view name);

// Writes the source bag with the replacements appended (22050 Hz IMA ADPCM)
// and an index naming them, to the target pair. Both are written as ".part"
// files and take their places only when every replacement was accepted, so a
// refusal leaves the targets as they were. Never writes over the source bag.
void writeAudioBag(const std::filesystem::path& sourceBag, const AudioIndex& sourceIndex,
                   const std::vector<SampleReplacement>& replacements, const std::filesystem::path& targetBag,
                   const std::filesystem::path& targetIndex);

} // namespace qor::audio

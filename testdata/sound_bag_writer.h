#pragma once

// The stock sound bag ("Audio.bag" with its index "Audio.idx") of 16-bit
// mono samples, in the index layout the stock files use.

#include <cstdint>
#include <string>
#include <vector>

namespace qor::testdata {

struct BagSound {
    std::string name; // at most 15 bytes
    std::uint32_t sampleRate = 22050;
    std::vector<std::int16_t> samples;
};

struct SoundBagFiles {
    std::vector<std::uint8_t> index; // Audio.idx
    std::vector<std::uint8_t> bag;   // Audio.bag
};

SoundBagFiles soundBagOf(const std::vector<BagSound>& sounds);

// One entry of an "Audio.idx" as it lies in the file; a name shorter than 16
// bytes is padded with zeros.
struct SoundIndexEntry {
    std::string nameBytes;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t sampleRate = 22050;
    std::uint32_t flags = 4;
    std::uint32_t blockSize = 0; // not written under entry format 1
};

// The bytes of an "Audio.idx": the first word, the entry format, the entry
// count (the number of entries unless given) and the entries.
std::vector<std::uint8_t> soundIndexOf(std::uint32_t firstWord, std::uint32_t entryFormat,
                                       const std::vector<SoundIndexEntry>& entries, std::int64_t count = -1);

// A square wave of `count` samples: `period` samples a cycle, at +-amplitude.
std::vector<std::int16_t> squareWave(std::size_t count, std::size_t period, std::int16_t amplitude);

} // namespace qor::testdata

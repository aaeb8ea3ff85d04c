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

// A square wave of `count` samples: `period` samples a cycle, at +-amplitude.
std::vector<std::int16_t> squareWave(std::size_t count, std::size_t period, std::int16_t amplitude);

} // namespace qor::testdata

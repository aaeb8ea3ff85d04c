#pragma once
// The form every sample written into the sound bag takes: 22050 Hz, IMA
// ADPCM in blocks that decodeImaAdpcm reads.

#include "qor/audio/pcm.h"

#include <cstdint>
#include <vector>

namespace qor::audio {

// The interleaved samples at 22050 Hz, the channel count kept: linear
// interpolation between source frames (as they are when already 22050 Hz).
std::vector<std::int16_t> resampleTo22050(const Pcm& pcm);

// Interleaved samples of 1 or 2 channels as IMA ADPCM blocks of blockSize
// bytes (1017 frames a block at 512 bytes mono or 1024 stereo), the last
// block only as long as it needs. Each block's header holds its first sample
// and the step index reached so far.
std::vector<std::uint8_t> encodeImaAdpcmBlocks(const std::vector<std::int16_t>& samples, std::uint32_t channels,
                                               std::uint32_t blockSize);

} // namespace qor::audio

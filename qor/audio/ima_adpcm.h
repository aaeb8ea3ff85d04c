#pragma once
// IMA ADPCM as WAVE files (format 0x11) and the sound bag store it: blocks with
// a 4-byte header per channel, then groups of 4 bytes per channel.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::audio {

// The standard IMA ADPCM tables: the 89 step sizes and the change of the step
// index for each nibble. The one copy in the tree: every IMA coder uses these.
inline constexpr std::array<std::int32_t, 89> kImaSteps = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

inline constexpr std::array<std::int32_t, 16> kImaIndexAdjust = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                                 -1, -1, -1, -1, 2, 4, 6, 8};

// One channel's coder state. The predictor may start anywhere in the i32
// range (a stored state can say so); each sample clamps it to 16 bits.
struct ImaChannel {
    std::int32_t predictor = 0;
    std::int32_t index = 0; // 0 to 88

    // Decodes one 4-bit code and returns the new sample.
    std::int16_t decode(std::uint32_t nibble) {
        const std::int32_t s = kImaSteps[static_cast<std::size_t>(index)];
        std::int32_t diff = s >> 3;
        if ((nibble & 4U) != 0) {
            diff += s;
        }
        if ((nibble & 2U) != 0) {
            diff += s >> 1;
        }
        if ((nibble & 1U) != 0) {
            diff += s >> 2;
        }
        const std::int64_t next = (nibble & 8U) != 0 ? std::int64_t{predictor} - diff : std::int64_t{predictor} + diff;
        predictor = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, -32768, 32767));
        index = std::clamp(index + kImaIndexAdjust[nibble & 15U], 0, 88);
        return static_cast<std::int16_t>(predictor);
    }
};

// Frames in a full block; 0 when the block cannot hold the headers.
std::uint32_t imaFramesPerBlock(std::uint32_t channels, std::uint32_t blockAlign);

// Decodes one block of 1 or 2 channels into `out` (room for
// imaFramesPerBlock(channels, length) frames); returns the frames written.
std::uint64_t decodeImaBlock(const std::uint8_t* block, std::size_t length, std::uint32_t channels, std::int16_t* out);

// Decodes blocks of `blockSize` bytes (the last may be shorter) and appends the
// samples. FormatError "bad IMA ADPCM block size N" for a block too small.
void decodeImaAdpcm(const std::uint8_t* data, std::size_t size, std::uint32_t channels, std::uint32_t blockSize,
                    std::vector<std::int16_t>& samples);

} // namespace qor::audio

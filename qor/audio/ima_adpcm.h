#pragma once
// IMA ADPCM as WAVE files (format 0x11) and the sound bag store it: blocks with
// a 4-byte header per channel, then groups of 4 bytes per channel.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::audio {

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

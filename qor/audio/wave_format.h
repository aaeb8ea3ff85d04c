#pragma once
// What a RIFF WAVE file holds, as far as the decoders need to know.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qor::audio {

enum class WaveKind : std::uint8_t { Pcm8 = 0, Pcm16 = 1, ImaAdpcm = 2, Mp3 = 3 };

struct WaveFormat {
    WaveKind kind = WaveKind::Pcm16;
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t blockAlign = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataLength = 0;
};

// The highest sample rate a WAVE file may claim. Streams buffer rate / output
// rate times the mix length ahead, so an absurd rate would make the audio
// thread allocate hundreds of megabytes.
inline constexpr std::uint32_t kMaxWaveRate = 384000;

// None when the bytes are no RIFF WAVE file at all; FormatError ("WAVE: ... at
// offset N") when they are one that cannot be played.
std::optional<WaveFormat> parseWave(const std::uint8_t* data, std::size_t size);

} // namespace qor::audio

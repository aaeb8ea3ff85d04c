#pragma once
// Bytes of a sound file to PCM: WAVE (8/16-bit PCM, IMA ADPCM, MP3 inside) or
// a bare MP3 stream.

#include "qor/audio/pcm.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace qor::audio {

// Takes the bytes over (they are read in place, never copied). Bytes that are
// no WAVE file are taken for MP3. Throws FormatError.
std::unique_ptr<AudioDecoder> makeDecoder(std::vector<std::uint8_t> bytes);

// The whole sound; throws what makeDecoder throws.
Pcm decodeAll(std::vector<std::uint8_t> bytes);

// The most bytes a sound file read whole may have: far above any sound the
// game plays, far below what would take the machine's memory.
inline constexpr std::uint64_t kMaxSoundFileBytes = std::uint64_t{64} << 20;

// A sound file read whole and decoded. Refused by its size before it is
// read when over kMaxSoundFileBytes, and when no regular file (a FIFO is not
// waited on): std::system_error as qor::readFile gives; else what decodeAll
// throws.
Pcm readSoundFile(const std::filesystem::path& path);

} // namespace qor::audio

#pragma once
// Bytes of a sound file to PCM: WAVE (8/16-bit PCM, IMA ADPCM, MP3 inside) or
// a bare MP3 stream.

#include "qor/audio/pcm.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor::audio {

// Takes the bytes over (they are read in place, never copied). Bytes that are
// no WAVE file are taken for MP3. Throws FormatError.
std::unique_ptr<AudioDecoder> makeDecoder(std::vector<std::uint8_t> bytes);

// The whole sound; throws what makeDecoder throws.
Pcm decodeAll(std::vector<std::uint8_t> bytes);

} // namespace qor::audio

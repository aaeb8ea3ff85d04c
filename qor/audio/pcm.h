#pragma once
// Sound as signed 16-bit PCM: a decoder pulled a block at a time, or a whole
// decoded sound shared between the bag's callers, the sample cache and voices.

#include <cstdint>
#include <memory>
#include <vector>

namespace qor::audio {

// A source of interleaved signed 16-bit frames; used by one thread at a time.
class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    virtual std::uint32_t sampleRate() const = 0;
    virtual std::uint16_t channels() const = 0;
    // Up to `frames` frames into `out` (room for frames x channels samples);
    // 0 means the sound has ended.
    virtual std::uint64_t read(std::int16_t* out, std::uint64_t frames) = 0;
    virtual void seek(std::uint64_t frame) = 0;
    // The frame at which the next read starts.
    virtual std::uint64_t position() const = 0;
};

// A sound decoded whole; immutable once made.
struct Pcm {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::vector<std::int16_t> samples;

    std::uint64_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

using PcmPtr = std::shared_ptr<const Pcm>;

} // namespace qor::audio

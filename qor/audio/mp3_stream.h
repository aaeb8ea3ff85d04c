#pragma once
// A small wrapper over libmpg123 that decodes an MP3 stream held in memory to
// signed 16-bit frames at the stream's own rate and channel count.

#include <cstddef>
#include <cstdint>

namespace qor::audio {

class Mp3Stream {
public:
    // Reads from data[0, size), which must outlive the stream. FormatError "not
    // an MP3 stream" unless a frame decodes; "unsupported MP3 stream (N
    // channels)" for a stream of other than one or two channels.
    Mp3Stream(const std::uint8_t* data, std::size_t size);
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    std::uint32_t sampleRate() const { return rate_; }
    std::uint16_t channels() const { return channels_; }
    // Up to `frames` frames; 0 at the end or on an error of the stream.
    std::uint64_t read(std::int16_t* out, std::uint64_t frames);
    // To an exact frame; false (nothing moved that the caller sees) on failure.
    bool seek(std::uint64_t frame);

    // Where the reader callbacks stand; public for them only.
    struct Source {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::size_t at = 0;
    };

private:
    void* handle_ = nullptr;
    Source source_;
    std::uint32_t rate_ = 0;
    std::uint16_t channels_ = 0;
    bool ended_ = false;
};

} // namespace qor::audio

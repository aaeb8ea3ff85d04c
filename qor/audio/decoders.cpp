#include "qor/audio/decoders.h"

#include "qor/audio/ima_adpcm.h"
#include "qor/audio/mp3_stream.h"
#include "qor/audio/wave_format.h"
#include "qor/core/files.h"

#include <algorithm>

namespace qor::audio {
namespace {

class PcmDecoder final : public AudioDecoder {
public:
    PcmDecoder(std::vector<std::uint8_t> bytes, const WaveFormat& format) : bytes_(std::move(bytes)), format_(format) {
        frameBytes_ = format.kind == WaveKind::Pcm8 ? format.channels : format.channels * 2U;
        frameCount_ = format.dataLength / frameBytes_;
    }
    std::uint32_t sampleRate() const override { return format_.sampleRate; }
    std::uint16_t channels() const override { return format_.channels; }
    std::uint64_t position() const override { return position_; }
    void seek(std::uint64_t frame) override { position_ = std::min(frame, frameCount_); }
    std::uint64_t read(std::int16_t* out, std::uint64_t frames) override {
        const std::uint64_t n = std::min(frames, frameCount_ - position_);
        const std::uint8_t* p = bytes_.data() + format_.dataOffset + position_ * frameBytes_;
        const std::uint64_t samples = n * format_.channels;
        if (format_.kind == WaveKind::Pcm16) {
            for (std::uint64_t i = 0; i < samples; ++i) {
                out[i] = static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            }
        } else {
            for (std::uint64_t i = 0; i < samples; ++i) {
                out[i] = static_cast<std::int16_t>((p[i] - 128) * 256);
            }
        }
        position_ += n;
        return n;
    }

private:
    std::vector<std::uint8_t> bytes_;
    WaveFormat format_;
    std::uint64_t frameBytes_ = 1;
    std::uint64_t frameCount_ = 0;
    std::uint64_t position_ = 0;
};

class AdpcmDecoder final : public AudioDecoder {
public:
    AdpcmDecoder(std::vector<std::uint8_t> bytes, const WaveFormat& format)
        : bytes_(std::move(bytes)),
          format_(format),
          framesPerBlock_(imaFramesPerBlock(format.channels, format.blockAlign)),
          block_(static_cast<std::size_t>(framesPerBlock_) * format.channels) {}
    std::uint32_t sampleRate() const override { return format_.sampleRate; }
    std::uint16_t channels() const override { return format_.channels; }
    std::uint64_t position() const override { return position_; }

    std::uint64_t read(std::int16_t* out, std::uint64_t frames) override {
        std::uint64_t written = 0;
        while (written < frames) {
            if (readIndex_ == buffered_) {
                if (!decodeNext()) {
                    break;
                }
            }
            const std::uint64_t n = std::min(buffered_ - readIndex_, frames - written);
            std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(readIndex_ * format_.channels),
                        n * format_.channels, out + written * format_.channels);
            readIndex_ += n;
            written += n;
        }
        position_ += written;
        return written;
    }

    void seek(std::uint64_t frame) override {
        const std::uint64_t block = frame / framesPerBlock_;
        const std::uint64_t offset = frame % framesPerBlock_;
        nextBlock_ = block;
        position_ = block * framesPerBlock_;
        buffered_ = 0;
        readIndex_ = 0;
        if (block * format_.blockAlign < format_.dataLength && decodeNext()) {
            readIndex_ = std::min(offset, buffered_);
            position_ = block * framesPerBlock_ + readIndex_;
        }
    }

private:
    bool decodeNext() {
        const std::uint64_t start = nextBlock_ * format_.blockAlign;
        if (start >= format_.dataLength) {
            return false;
        }
        const std::uint64_t length = std::min<std::uint64_t>(format_.blockAlign, format_.dataLength - start);
        buffered_ = decodeImaBlock(bytes_.data() + format_.dataOffset + start, length, format_.channels, block_.data());
        ++nextBlock_;
        readIndex_ = 0;
        return buffered_ != 0;
    }

    std::vector<std::uint8_t> bytes_;
    WaveFormat format_;
    std::uint64_t framesPerBlock_;
    std::vector<std::int16_t> block_;
    std::uint64_t nextBlock_ = 0;
    std::uint64_t buffered_ = 0;
    std::uint64_t readIndex_ = 0;
    std::uint64_t position_ = 0;
};

class Mp3Decoder final : public AudioDecoder {
public:
    Mp3Decoder(std::vector<std::uint8_t> bytes, std::uint64_t offset, std::uint64_t length)
        : bytes_(std::move(bytes)), stream_(bytes_.data() + offset, static_cast<std::size_t>(length)) {}
    std::uint32_t sampleRate() const override { return stream_.sampleRate(); }
    std::uint16_t channels() const override { return stream_.channels(); }
    std::uint64_t position() const override { return position_; }
    std::uint64_t read(std::int16_t* out, std::uint64_t frames) override {
        const std::uint64_t n = stream_.read(out, frames);
        position_ += n;
        return n;
    }
    void seek(std::uint64_t frame) override {
        if (stream_.seek(frame)) {
            position_ = frame;
        }
    }

private:
    std::vector<std::uint8_t> bytes_;
    Mp3Stream stream_;
    std::uint64_t position_ = 0;
};

} // namespace

std::unique_ptr<AudioDecoder> makeDecoder(std::vector<std::uint8_t> bytes) {
    const auto format = parseWave(bytes.data(), bytes.size());
    if (!format) {
        const std::uint64_t size = bytes.size();
        return std::make_unique<Mp3Decoder>(std::move(bytes), 0, size);
    }
    switch (format->kind) {
        case WaveKind::ImaAdpcm:
            return std::make_unique<AdpcmDecoder>(std::move(bytes), *format);
        case WaveKind::Mp3:
            return std::make_unique<Mp3Decoder>(std::move(bytes), format->dataOffset, format->dataLength);
        case WaveKind::Pcm8:
        case WaveKind::Pcm16:
            break;
    }
    return std::make_unique<PcmDecoder>(std::move(bytes), *format);
}

Pcm decodeAll(std::vector<std::uint8_t> bytes) {
    auto decoder = makeDecoder(std::move(bytes));
    Pcm pcm;
    pcm.sampleRate = decoder->sampleRate();
    pcm.channels = decoder->channels();
    // Straight into the samples, a block at a time; the vector grows
    // geometrically and is cut to what was read.
    constexpr std::uint64_t block = 4096;
    std::size_t used = 0;
    for (;;) {
        pcm.samples.resize(used + block * pcm.channels);
        const std::uint64_t n = decoder->read(pcm.samples.data() + used, block);
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(std::min(n, block)) * pcm.channels;
    }
    pcm.samples.resize(used);
    return pcm;
}

Pcm readSoundFile(const std::filesystem::path& path) {
    return decodeAll(readFile(path, kMaxSoundFileBytes));
}

} // namespace qor::audio

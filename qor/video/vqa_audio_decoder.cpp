#include "qor/video/vqa_audio_decoder.h"

#include "qor/core/format_error.h"
#include "qor/video/vqa_header.h"

#include <algorithm>
#include <cstring>

namespace qor::video {
namespace {

constexpr std::uint32_t kDefaultRate = 22050;
constexpr std::uint64_t kSeekFrames = 4096;

std::uint16_t u16At(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::int32_t i32At(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

void setState(audio::ImaChannel& channel, const std::uint8_t* p) {
    channel.index = std::min(u16At(p) >> 5, 88);
    channel.predictor = i32At(p + 2);
}

} // namespace

VqaAudioDecoder::VqaAudioDecoder(MovieBytes bytes) : bytes_(std::move(bytes)) {
    if (bytes_ == nullptr) {
        throw FormatError("not a VQA file");
    }
    data_ = bytes_->data();
    end_ = vqaDataEnd(data_, bytes_->size());

    bool sawHeader = false;
    std::size_t at = kFirstChunk;
    while (const auto chunk = chunkAt(data_, at, end_)) {
        at = chunk->next;
        if (chunk->tag == chunkTag("VQHD") && chunk->size == kVqaHeaderSize) {
            const VqaHeader h = decodeVqaHeader(data_ + chunk->data);
            sampleRate_ = h.sampleRate;
            channels_ = h.channels == 2 ? 2 : 1;
            hasAudio_ = h.sampleRate != 0 && h.hasSound() && h.bits == 16;
            sawHeader = true;
        } else if (chunk->tag == chunkTag("FINF")) {
            break;
        }
    }
    if (!sawHeader) {
        throw FormatError("VQA: no VQHD");
    }
    if (sampleRate_ == 0) {
        sampleRate_ = kDefaultRate;
    }
    soundStart_ = at;
    chunkPos_ = at;
}

std::uint64_t VqaAudioDecoder::read(std::int16_t* out, std::uint64_t frames) {
    std::uint64_t written = 0;
    while (written < frames) {
        const std::size_t whole = (buffer_.size() - readIndex_) / channels_;
        if (whole > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames - written, whole));
            std::memcpy(out + written * channels_, buffer_.data() + readIndex_, n * channels_ * sizeof(std::int16_t));
            readIndex_ += n * channels_;
            written += n;
            continue;
        }
        // Less than a whole frame left (an odd sample of a stereo "SND0"): dropped.
        buffer_.clear();
        readIndex_ = 0;
        if (!refill()) {
            break;
        }
    }
    position_ += written;
    return written;
}

bool VqaAudioDecoder::refill() {
    while (chunkPos_ < end_) {
        const auto chunk = chunkAt(data_, chunkPos_, end_);
        if (!chunk) {
            break;
        }
        chunkPos_ = chunk->next;
        const std::uint8_t* p = data_ + chunk->data;
        if (chunk->tag == chunkTag("SN2J") && chunk->size >= 6 && chunk->size <= 12) {
            setState(ima_[0], p);
            if (channels_ == 2 && chunk->size == 12) {
                setState(ima_[1], p + 6);
            }
        } else if (chunk->tag == chunkTag("SND2")) {
            decodeAdpcm(p, chunk->size);
            return true;
        } else if (chunk->tag == chunkTag("SND0")) {
            const std::size_t samples = chunk->size / 2;
            buffer_.resize(samples);
            for (std::size_t i = 0; i < samples; ++i) {
                buffer_[i] = static_cast<std::int16_t>(u16At(p + 2 * i));
            }
            return true;
        }
    }
    chunkPos_ = end_;
    return false;
}

void VqaAudioDecoder::decodeAdpcm(const std::uint8_t* data, std::size_t size) {
    if (channels_ == 1) {
        buffer_.resize(size * 2);
        for (std::size_t i = 0; i < size; ++i) {
            buffer_[2 * i] = ima_[0].decode(data[i] & 0x0FU);
            buffer_[2 * i + 1] = ima_[0].decode(data[i] >> 4U);
        }
        return;
    }
    // Stereo: the left channel's nibbles, then the right's, each in half the
    // chunk. An odd chunk has a byte over that belongs to neither half; it is
    // not read, so no sample is taken from the other channel.
    const std::size_t half = size / 2;
    buffer_.resize(half * 4);
    const std::uint8_t* left = data;
    const std::uint8_t* right = data + half;
    for (std::size_t i = 0; i < half; ++i) {
        std::int16_t* frame = buffer_.data() + 4 * i;
        frame[0] = ima_[0].decode(left[i] & 0x0FU);
        frame[1] = ima_[1].decode(right[i] & 0x0FU);
        frame[2] = ima_[0].decode(left[i] >> 4U);
        frame[3] = ima_[1].decode(right[i] >> 4U);
    }
}

void VqaAudioDecoder::seek(std::uint64_t frame) {
    chunkPos_ = soundStart_;
    ima_ = {};
    buffer_.clear();
    readIndex_ = 0;
    position_ = 0;
    scratch_.resize(kSeekFrames * channels_);
    while (position_ < frame) {
        if (read(scratch_.data(), std::min(kSeekFrames, frame - position_)) == 0) {
            break;
        }
    }
}

} // namespace qor::video

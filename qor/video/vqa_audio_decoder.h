#pragma once
// The sound of a VQA movie as an audio decoder: 16-bit PCM ("SND0") and IMA
// ADPCM ("SND2", with "SN2J" chunks that set the coder's state) between the
// frames. Once handed to the mixer it runs on the audio thread; it shares the
// movie's bytes read-only with the picture decoder.

#include "qor/audio/ima_adpcm.h"
#include "qor/audio/pcm.h"
#include "qor/video/vqa_chunks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::video {

class VqaAudioDecoder : public audio::AudioDecoder {
public:
    // Throws FormatError "not a VQA file" or "VQA: no VQHD"; nothing after that throws.
    explicit VqaAudioDecoder(MovieBytes bytes);

    std::uint32_t sampleRate() const override { return sampleRate_; }
    std::uint16_t channels() const override { return channels_; }
    std::uint64_t read(std::int16_t* out, std::uint64_t frames) override;
    void seek(std::uint64_t frame) override;
    std::uint64_t position() const override { return position_; }

    // The header says the movie has 16-bit sound at a rate of its own.
    bool hasAudio() const { return hasAudio_; }

private:
    bool refill();
    void decodeAdpcm(const std::uint8_t* data, std::size_t size);

    MovieBytes bytes_;
    const std::uint8_t* data_ = nullptr;
    std::size_t end_ = 0;
    std::uint32_t sampleRate_ = 22050;
    std::uint16_t channels_ = 1;
    bool hasAudio_ = false;
    std::size_t soundStart_ = 0;
    std::size_t chunkPos_ = 0;
    std::array<audio::ImaChannel, 2> ima_{};
    std::vector<std::int16_t> buffer_;
    std::size_t readIndex_ = 0;
    std::uint64_t position_ = 0;
    std::vector<std::int16_t> scratch_;
};

} // namespace qor::video

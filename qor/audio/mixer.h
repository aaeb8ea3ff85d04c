#pragma once
// Mixes sixteen voices of whole PCM and four decoder streams into float stereo
// at the device's rate: Catmull-Rom resampling, gains ramped over one buffer,
// a master gain and a soft limiter. `mix` runs on the audio thread; the rest
// on the main thread; one mutex serialises them.

#include "qor/audio/pcm.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qor::audio {

struct StreamStatus {
    bool active = false;
    bool finished = false;
    std::uint64_t frame = 0;
};

struct VoiceStatus {
    bool active = false;
    std::uint32_t segments = 0;
};

class Mixer {
public:
    static constexpr std::size_t kVoices = 16;
    static constexpr std::size_t kStreams = 4;

    explicit Mixer(std::uint32_t outputRate);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::uint32_t outputRate() const { return outputRate_; }

    // Writes `frames` interleaved stereo frames (2 x frames floats).
    void mix(float* out, std::size_t frames);

    // Index errors throw std::out_of_range and change nothing.
    void startVoice(std::size_t i, PcmPtr pcm);
    void queueVoice(std::size_t i, PcmPtr pcm);
    void stopVoice(std::size_t i);
    void setVoice(std::size_t i, float gain, float pan, double rate);
    VoiceStatus voiceStatus(std::size_t i);

    void startStream(std::size_t s, std::unique_ptr<AudioDecoder> decoder, bool paused);
    void stopStream(std::size_t s);
    void setStreamPaused(std::size_t s, bool paused);
    void setStreamGain(std::size_t s, float gain);
    StreamStatus streamStatus(std::size_t s);

    void setMasterGain(float gain);

private:
    struct Voice {
        PcmPtr current;
        PcmPtr next;
        double position = 0;
        double rate = 0;
        float gain = 0;
        float pan = 0.5F;
        float leftReached = 0;
        float rightReached = 0;
        bool active = false;
        bool snap = true;
        std::uint32_t segments = 0;
    };
    struct Stream {
        std::unique_ptr<AudioDecoder> decoder;
        std::vector<std::int16_t> buffer;
        double position = 0;
        bool paused = false;
        bool ended = false;
        bool finished = false;
        float gain = 0;
        float currentGain = 0;
        bool snap = true;
    };

    static void reset(Stream& stream);
    void mixVoice(Voice& voice, float* out, std::size_t frames);
    bool fillStream(Stream& stream, std::size_t frames);
    void mixStream(Stream& stream, float* out, std::size_t frames);
    Voice& voice(std::size_t i);
    Stream& stream(std::size_t s);

    std::mutex mutex_;
    std::uint32_t outputRate_;
    float masterGain_ = 1.0F;
    std::array<Voice, kVoices> voices_{};
    std::array<Stream, kStreams> streams_{};
    std::array<std::int16_t, 4096> scratch_{};
};

// The limiter alone, for tests: samples above 0.8 bend towards 1.0.
float softLimit(float sample);

} // namespace qor::audio

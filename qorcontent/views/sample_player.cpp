#include "qorcontent/views/sample_player.h"

#include <limits>

namespace videotools::gui {

SamplePlayer::~SamplePlayer() {
    stop();
}

bool SamplePlayer::play(const qor::audio::Pcm& sound, std::string name) {
    stop();
    name_ = std::move(name);
    message_.clear();
    if (sound.sampleRate == 0 || sound.channels == 0 || sound.samples.empty()) {
        message_ = "nothing to play";
        return false;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(sound.samples.size()) * 2;
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        message_ = "too long to play";
        return false;
    }
    if ((SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) == 0 && !SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        message_ = SDL_GetError();
        return false;
    }
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, sound.channels, static_cast<int>(sound.sampleRate)};
    stream_ = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (!stream_) {
        message_ = SDL_GetError();
        return false;
    }
    bytesAtStart_ = bytes;
    if (!SDL_PutAudioStreamData(stream_, sound.samples.data(), static_cast<int>(bytes)) ||
        !SDL_FlushAudioStream(stream_) || !SDL_ResumeAudioStreamDevice(stream_)) {
        message_ = SDL_GetError();
        stop();
        return false;
    }
    length_ = static_cast<double>(bytes / 2 / sound.channels) / sound.sampleRate;
    startedMs_ = SDL_GetTicks();
    return true;
}

void SamplePlayer::stop() {
    if (stream_)
        SDL_DestroyAudioStream(stream_);
    stream_ = nullptr;
}

bool SamplePlayer::playing() const {
    return stream_ && SDL_GetAudioStreamQueued(stream_) > 0;
}

bool SamplePlayer::shown() const {
    if (!stream_)
        return false;
    if (playing())
        return true;
    const auto lengthMs = static_cast<std::uint64_t>(length_ * 1000.0);
    return SDL_GetTicks() < startedMs_ + lengthMs + kShownAfterMs;
}

double playedSeconds(std::int64_t queued, std::uint64_t atStart, double length) {
    if (atStart == 0)
        return 0;
    const double left = queued < 0 ? 0.0 : static_cast<double>(queued) / static_cast<double>(atStart);
    return (1.0 - left) * length;
}

double SamplePlayer::position() const {
    if (!stream_)
        return 0;
    if (!playing())
        return length_;
    return playedSeconds(SDL_GetAudioStreamQueued(stream_), bytesAtStart_, length_);
}

} // namespace videotools::gui

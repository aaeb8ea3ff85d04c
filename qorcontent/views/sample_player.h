#pragma once

#include "qor/audio/pcm.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

namespace videotools::gui {

// Seconds into a sound of `length` seconds with `queued` of its
// `atStart` bytes still queued; 0 when nothing was queued.
double playedSeconds(std::int64_t queued, std::uint64_t atStart, double length);

// The views' one sound player: a whole sound queued on an SDL audio stream
// of the default playback device. It reports only through its answer and
// its message; it never throws.
class SamplePlayer {
public:
    SamplePlayer() = default;
    ~SamplePlayer();
    SamplePlayer(const SamplePlayer&) = delete;
    SamplePlayer& operator=(const SamplePlayer&) = delete;

    // Replaces what plays. False, with the reason in message(), when the
    // sound is empty or too long for SDL, or SDL refuses.
    bool play(const qor::audio::Pcm& sound, std::string name);
    void stop();
    bool playing() const;
    // From the start of a sound till a few seconds after its end (or Stop):
    // the strip that tells what plays stays up so long.
    bool shown() const;
    static constexpr std::uint64_t kShownAfterMs = 3000;
    // Seconds into the sound, from what is still queued.
    double position() const;

    const std::string& name() const { return name_; }
    const std::string& message() const { return message_; }
    double length() const { return length_; }

private:
    SDL_AudioStream* stream_ = nullptr;
    std::string name_;
    std::string message_;
    double length_ = 0;
    std::uint64_t bytesAtStart_ = 0;
    std::uint64_t startedMs_ = 0;
};

} // namespace videotools::gui

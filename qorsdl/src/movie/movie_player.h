#pragma once

// The full-screen movie player: one movie at a time, found by name in the
// game's "movies" folder (or its HD replacement), timed by its own sound,
// drawn letterboxed in a 640 x 480 box and skippable. Main thread only; the
// movie's sound plays on the audio's movie stream.

#include "qorsdl/src/movie/hd_movie_decoder.h"

#include "qor/audio/pcm.h"
#include "qor/video/vqa_audio_decoder.h"
#include "qor/video/vqa_decoder.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl {

class Audio;

// The intro-seen flag in the low byte of the stock "TrackData" setting.
std::uint8_t trackDataByte(std::uint32_t value);
std::uint32_t withIntroSeen(std::uint32_t value);
bool introPending(std::uint32_t value, bool override);

class MoviePlayer {
public:
    enum class State : std::uint8_t { Idle, Waiting, Playing, Finished };
    // 0: any key or a left click skips; 1: only Escape does.
    enum SkipRule : std::uint8_t { AnyKey = 0, EscapeOnly = 1 };

    // `audio` may be null (no sound at all); `log` takes the player's lines.
    MoviePlayer(SDL_Renderer* renderer, Audio* audio, std::filesystem::path dataDir, std::filesystem::path hdDir,
                std::function<void(const std::string&)> log = {});
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    bool noMovies = false;
    bool hdVideo = true;

    // Whether a movie of that name exists (stock, or HD when HD video is on).
    bool has(const std::string& name) const;
    // Starts the movie; one that can't play ends at once, and `onDone` runs
    // on the next update either way. Abandons a movie in progress without
    // running its `onDone`.
    void play(const std::string& name, std::uint8_t skipRule, std::function<void()> onDone);
    void update(std::uint64_t nowMs);
    void draw(int outputWidth, int outputHeight);
    // Every event while a movie is active; false only when idle.
    bool handleEvent(const SDL_Event& event);

    bool active() const { return state_ != State::Idle; }
    State state() const { return state_; }
    const char* kind() const { return hd_ ? "HD" : "VQA"; }
    std::int32_t shownFrame() const { return shownFrame_; }
    // Where draw puts the picture on an output of that size (zero when none).
    SDL_FRect pictureRect(int outputWidth, int outputHeight) const;

private:
    bool openVqa(const std::filesystem::path& path);
    bool openHd(const std::filesystem::path& path);
    void timeHdFromVqa(const std::filesystem::path& vqaPath);
    void begin(std::uint64_t now);
    bool decodeOne();
    void present();
    void stop();
    void dropDecoders();
    void say(const std::string& line) const;

    SDL_Renderer* renderer_;
    Audio* audio_;
    std::filesystem::path dataDir_;
    std::filesystem::path hdDir_;
    std::function<void(const std::string&)> log_;
    State state_ = State::Idle;
    std::uint8_t skipRule_ = AnyKey;
    std::function<void()> onDone_;
    std::uint64_t requestTicks_ = 0;
    std::uint64_t startTicks_ = 0;
    double audioClock_ = 0;
    std::uint64_t syncTicks_ = 0;
    bool skipRequested_ = false;
    std::unique_ptr<qor::video::VqaDecoder> vqa_;
    std::unique_ptr<qor::video::VqaAudioDecoder> vqaSound_;
    std::unique_ptr<HdMovieDecoder> hd_;
    std::unique_ptr<qor::audio::AudioDecoder> hdSound_;
    bool hasSound_ = false;
    std::uint32_t sampleRate_ = 22050;
    double fps_ = 15.0;
    std::int32_t frameCount_ = 0;
    std::int32_t decodedFrame_ = -1;
    std::int32_t shownFrame_ = -1;
    bool decoderEnded_ = false;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    SDL_Texture* texture_ = nullptr;
};

} // namespace qorsdl

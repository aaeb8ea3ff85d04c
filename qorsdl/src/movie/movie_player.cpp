#include "qorsdl/src/movie/movie_player.h"

#include "qorsdl/src/audio.h"
#include "qorsdl/src/movie/movie_files.h"

#include "qor/core/files.h"

#include "qor/video/vqa_header.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qorsdl {
namespace {

// 16-bit PCM held in memory: an HD movie's whole sound track.
class PcmStream : public qor::audio::AudioDecoder {
public:
    PcmStream(std::uint32_t rate, std::uint16_t channels, std::vector<std::int16_t> samples)
        : rate_(rate), channels_(channels), samples_(std::move(samples)) {}
    std::uint32_t sampleRate() const override { return rate_; }
    std::uint16_t channels() const override { return channels_; }
    std::uint64_t read(std::int16_t* out, std::uint64_t frames) override {
        const std::uint64_t n = std::min(frames, total() - position_);
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(position_ * channels_),
                    static_cast<std::ptrdiff_t>(n * channels_), out);
        position_ += n;
        return n;
    }
    void seek(std::uint64_t frame) override { position_ = channels_ == 0 ? 0 : std::min(frame, total()); }
    std::uint64_t position() const override { return position_; }

private:
    std::uint64_t total() const { return channels_ == 0 ? 0 : samples_.size() / channels_; }
    std::uint32_t rate_;
    std::uint16_t channels_;
    std::vector<std::int16_t> samples_;
    std::uint64_t position_ = 0;
};

// The most of a movie that is read whole: far above any stock movie.
constexpr std::uint64_t kMaxMovieFileBytes = std::uint64_t{256} << 20;

// The whole file (limit 0) or its first `limit` bytes. Opened without
// waiting (a FIFO is refused); std::system_error naming the file when it
// can't be read or a whole one is past kMaxMovieFileBytes.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path, std::size_t limit) {
    if (limit == 0)
        return qor::readFile(path, kMaxMovieFileBytes);
    const qor::RegularFile file(path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(limit, file.size())));
    if (!file.readAt(0, bytes.data(), bytes.size()))
        bytes.clear();
    return bytes;
}

bool shiftHeld() {
    return (SDL_GetModState() & (SDL_KMOD_LSHIFT | SDL_KMOD_RSHIFT)) != 0;
}

// Keys that never skip: F10, Alt on its own and Alt with a key (the
// window manager's), unless Ctrl is held with the Alt.
bool keyNeverSkips(const SDL_KeyboardEvent& key) {
    const bool ctrl = (key.mod & SDL_KMOD_CTRL) != 0;
    const bool alt = (key.mod & SDL_KMOD_ALT) != 0;
    if (key.key == SDLK_F10)
        return true;
    if ((key.key == SDLK_LALT || key.key == SDLK_RALT) && !ctrl)
        return true;
    return alt && !ctrl;
}

} // namespace

std::uint8_t trackDataByte(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFFU);
}

std::uint32_t withIntroSeen(std::uint32_t value) {
    return value | 0x80U;
}

bool introPending(std::uint32_t value, bool override) {
    return (value & 0x80U) == 0 && !override;
}

MoviePlayer::MoviePlayer(SDL_Renderer* renderer, Audio* audio, std::filesystem::path dataDir,
                         std::filesystem::path hdDir, std::function<void(const std::string&)> log)
    : renderer_(renderer),
      audio_(audio),
      dataDir_(std::move(dataDir)),
      hdDir_(std::move(hdDir)),
      log_(std::move(log)) {}

MoviePlayer::~MoviePlayer() {
    if (texture_)
        SDL_DestroyTexture(texture_);
}

void MoviePlayer::say(const std::string& line) const {
    if (log_)
        log_(line);
}

bool MoviePlayer::has(const std::string& name) const {
    return findMovie(dataDir_, name).has_value() || (hdVideo && findHdMovie(hdDir_, name).has_value());
}

void MoviePlayer::dropDecoders() {
    hd_.reset();
    hdSound_.reset();
    vqa_.reset();
    vqaSound_.reset();
}

void MoviePlayer::play(const std::string& name, std::uint8_t skipRule, std::function<void()> onDone) {
    skipRule_ = skipRule;
    onDone_ = std::move(onDone);
    skipRequested_ = false;
    decodedFrame_ = shownFrame_ = -1;
    decoderEnded_ = false;
    dropDecoders();
    if (audio_ && state_ != State::Idle && state_ != State::Finished)
        audio_->endMovie();
    state_ = State::Finished;

    if (noMovies) {
        say(fmt::format("movie {} not played ({})", name, "--no-movies"));
        return;
    }
    if (shiftHeld()) {
        say(fmt::format("movie {} not played ({})", name, "Shift held"));
        return;
    }
    const auto vqaPath = findMovie(dataDir_, name);
    bool opened = false;
    if (hdVideo) {
        if (const auto hdPath = findHdMovie(hdDir_, name); hdPath && openHd(*hdPath)) {
            if (vqaPath)
                timeHdFromVqa(*vqaPath);
            opened = true;
        }
    }
    if (!opened) {
        if (!vqaPath || !openVqa(*vqaPath))
            return;
    }
    say(fmt::format("movie {}: {}, {}x{}, {} frames at {:.3g} fps", name, kind(), width_, height_, frameCount_, fps_));

    if (texture_)
        SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    if (renderer_ && width_ > 0 && height_ > 0) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        if (texture_)
            SDL_SetTextureScaleMode(texture_, SDL_SCALEMODE_LINEAR);
    }
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
    if (texture_)
        SDL_UpdateTexture(texture_, nullptr, pixels_.data(), width_ * 4);
    if (audio_)
        audio_->beginMovie();
    state_ = State::Waiting;
    requestTicks_ = SDL_GetTicks();
}

bool MoviePlayer::openVqa(const std::filesystem::path& path) {
    try {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(readBytes(path, 0));
        vqa_ = std::make_unique<qor::video::VqaDecoder>(bytes);
        vqaSound_ = std::make_unique<qor::video::VqaAudioDecoder>(bytes);
        fps_ = vqa_->frameRate() != 0 ? vqa_->frameRate() : 15.0;
        frameCount_ = vqa_->frameCount();
        width_ = vqa_->width();
        height_ = vqa_->height();
        hasSound_ = vqaSound_->hasAudio();
        sampleRate_ = vqaSound_->sampleRate();
        return true;
    } catch (const std::exception& e) {
        say(fmt::format("movie {}: {}", path.string(), e.what()));
        vqa_.reset();
        vqaSound_.reset();
        return false;
    }
}

bool MoviePlayer::openHd(const std::filesystem::path& path) {
    if (!available(path))
        return false;
    std::string error;
    hd_ = open(path, error);
    if (!hd_) {
        say(fmt::format("HD video: {}: {}; the VQA plays", path.string(), error));
        return false;
    }
    fps_ = hd_->framesPerSecond > 0 ? hd_->framesPerSecond : 15.0;
    frameCount_ = hd_->frameCount;
    width_ = hd_->width;
    height_ = hd_->height;
    sampleRate_ = static_cast<std::uint32_t>(std::max(hd_->sampleRate, 0));
    std::vector<std::int16_t> samples = std::move(hd_->samples);
    hasSound_ = hd_->channels != 0 && samples.size() >= hd_->channels;
    if (hasSound_)
        hdSound_ = std::make_unique<PcmStream>(sampleRate_, hd_->channels, std::move(samples));
    return true;
}

void MoviePlayer::timeHdFromVqa(const std::filesystem::path& vqaPath) {
    try {
        const std::vector<std::uint8_t> head = readBytes(vqaPath, 256);
        const qor::video::VqaHeader h = qor::video::readVqaHeader(head.data(), head.size());
        if (h.frameRate == 0 || h.frameCount == 0)
            return;
        if (fps_ != h.frameRate || frameCount_ != h.frameCount)
            say(fmt::format("HD video: {} frames at {:.3g} fps; timed as the VQA's {} at {}", frameCount_, fps_,
                            h.frameCount, h.frameRate));
        frameCount_ = h.frameCount;
        fps_ = h.frameRate;
    } catch (const std::exception& e) {
        say(fmt::format("movie {}: {}; the HD movie keeps its own timing", vqaPath.string(), e.what()));
    }
}

void MoviePlayer::begin(std::uint64_t now) {
    state_ = State::Playing;
    startTicks_ = syncTicks_ = now;
    audioClock_ = 0;
    if (audio_ && hasSound_) {
        if (hd_)
            audio_->playMovieSound(std::move(hdSound_));
        else
            audio_->playMovieSound(std::move(vqaSound_));
    } else {
        hasSound_ = false;
    }
}

bool MoviePlayer::decodeOne() {
    if (decoderEnded_)
        return false;
    bool ok = false;
    if (hd_)
        ok = nextFrame(*hd_, pixels_);
    else if (vqa_)
        ok = vqa_->decodeFrame();
    if (ok)
        ++decodedFrame_;
    else
        decoderEnded_ = true;
    return ok;
}

void MoviePlayer::present() {
    if (vqa_ && !hd_)
        vqa_->frameRgba(pixels_.data(), pixels_.size());
    if (texture_ && !pixels_.empty())
        SDL_UpdateTexture(texture_, nullptr, pixels_.data(), width_ * 4);
    shownFrame_ = decodedFrame_;
}

void MoviePlayer::stop() {
    say(fmt::format("movie {} at frame {}", skipRequested_ ? "stopped" : "over", shownFrame_));
    if (audio_)
        audio_->endMovie();
    dropDecoders();
    state_ = State::Finished;
}

void MoviePlayer::update(std::uint64_t now) {
    if (state_ == State::Finished) {
        state_ = State::Idle;
        auto done = std::move(onDone_);
        onDone_ = nullptr;
        if (done)
            done();
        return;
    }
    if (state_ == State::Idle)
        return;
    if (state_ == State::Waiting) {
        if (audio_ && !audio_->quiet() && now - requestTicks_ <= 2999)
            return;
        begin(now);
    }
    if (skipRequested_) {
        stop();
        return;
    }
    double t = static_cast<double>(now - startTicks_) / 1000.0;
    if (hasSound_ && audio_) {
        const qor::audio::StreamStatus s = audio_->movieSoundPosition();
        if (s.active && !s.finished) {
            syncTicks_ = now;
            t = audioClock_ = static_cast<double>(s.frame) / sampleRate_;
        } else {
            t = static_cast<double>(now - syncTicks_) / 1000.0 + audioClock_;
        }
    }
    const auto target = static_cast<std::int64_t>(std::floor(t * fps_ + 1e-9));
    bool fresh = false;
    if (decodedFrame_ < 0)
        fresh = decodeOne();
    while (!decoderEnded_ && target > decodedFrame_) {
        if (!decodeOne())
            break;
        fresh = true;
    }
    if (fresh)
        present();
    bool over = false;
    if (decoderEnded_)
        over = t >= (decodedFrame_ + 1) / fps_;
    else if (frameCount_ > 0 && decodedFrame_ + 1 >= frameCount_)
        over = t >= frameCount_ / fps_;
    if (over)
        stop();
}

SDL_FRect MoviePlayer::pictureRect(int outputWidth, int outputHeight) const {
    if (state_ != State::Playing || !texture_ || shownFrame_ < 0 || width_ <= 0 || height_ <= 0)
        return {0, 0, 0, 0};
    const double s = std::min(outputWidth / 640.0, outputHeight / 480.0);
    const double boxX = std::floor((outputWidth - 640 * s) / 2);
    const double boxY = std::floor((outputHeight - 480 * s) / 2);
    double x = 0, y = 0, w = 0, h = 0;
    if (hd_ || width_ > 640) {
        const double shown = static_cast<double>(height_) * 640 / width_;
        w = 640 * s;
        y = std::floor((480 - shown) / 2);
        h = shown * s;
    } else {
        x = std::floor((640 - width_) / 2.0);
        w = width_ * s;
        y = std::floor((480 - height_) / 2.0);
        h = height_ * s;
    }
    return {static_cast<float>(x * s + boxX), static_cast<float>(y * s + boxY), static_cast<float>(w),
            static_cast<float>(h)};
}

void MoviePlayer::draw(int outputWidth, int outputHeight) {
    if (!renderer_)
        return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_FRect dst = pictureRect(outputWidth, outputHeight);
    if (dst.w > 0 && dst.h > 0)
        SDL_RenderTexture(renderer_, texture_, nullptr, &dst);
}

bool MoviePlayer::handleEvent(const SDL_Event& event) {
    if (state_ == State::Idle)
        return false;
    if (state_ != State::Playing)
        return true;
    if (event.type == SDL_EVENT_KEY_DOWN) {
        if (!keyNeverSkips(event.key) && (skipRule_ == AnyKey || event.key.key == SDLK_ESCAPE))
            skipRequested_ = true;
    } else if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN && event.button.button == SDL_BUTTON_LEFT) {
        if (skipRule_ == AnyKey)
            skipRequested_ = true;
    }
    return true;
}

} // namespace qorsdl

#include "qorsdl/src/audio.h"

#include "qor/audio/sound_names.h"
#include "qor/audio/wave_format.h"
#include "qor/config/config.h"
#include "qor/core/files.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace qorsdl {
namespace {

// A decoder over PCM that someone else owns; the owner pointer keeps it alive.
class HeldPcmDecoder final : public qor::audio::AudioDecoder {
public:
    HeldPcmDecoder(std::shared_ptr<const void> owner, const std::int16_t* samples, std::uint64_t count,
                   std::uint32_t rate, std::uint16_t channels)
        : owner_(std::move(owner)), samples_(samples), count_(count), rate_(rate), channels_(channels) {}
    std::uint32_t sampleRate() const override { return rate_; }
    std::uint16_t channels() const override { return channels_; }
    std::uint64_t read(std::int16_t* out, std::uint64_t n) override {
        const std::uint64_t frames = count_ / channels_;
        n = std::min(n, frames - std::min(position_, frames));
        std::memcpy(out, samples_ + position_ * channels_, n * channels_ * sizeof(std::int16_t));
        position_ += n;
        return n;
    }
    void seek(std::uint64_t frame) override { position_ = std::min(frame, count_ / channels_); }
    std::uint64_t position() const override { return position_; }

private:
    std::shared_ptr<const void> owner_;
    const std::int16_t* samples_;
    std::uint64_t count_;
    std::uint32_t rate_;
    std::uint16_t channels_;
    std::uint64_t position_ = 0;
};

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFFU);
    put16(out, v >> 16);
}
void putText(std::vector<std::uint8_t>& out, const char* text) {
    for (; *text != 0; ++text) {
        out.push_back(static_cast<std::uint8_t>(*text));
    }
}

} // namespace

std::int32_t readVolumeSetting(const qor::config::Config& settings, std::string_view key) {
    const auto value = settings.get(key);
    if (!value) {
        return 16384;
    }
    std::string_view text = *value;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::int64_t number = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        number = number * 10 + (text[digits] - '0');
        if (number > 2147483648LL) {
            return 16384;
        }
        ++digits;
    }
    if (digits == 0) {
        return 16384;
    }
    if (negative) {
        number = -number;
    }
    if (number > 2147483647LL) {
        return 16384;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, 0, 16384));
}

std::int16_t captureSample(float sample) {
    if (sample < -1.0F) {
        return -32767;
    }
    if (sample > 1.0F) {
        return 32767;
    }
    return static_cast<std::int16_t>(std::lroundf(32767.0F * sample));
}

std::vector<std::uint8_t> captureWave(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
    std::vector<std::uint8_t> out;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.reserve(44 + dataBytes);
    putText(out, "RIFF");
    put32(out, 36 + dataBytes);
    putText(out, "WAVEfmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, 2);
    put32(out, rate);
    put32(out, rate * 4);
    put16(out, 4);
    put16(out, 16);
    putText(out, "data");
    put32(out, dataBytes);
    for (std::int16_t s : samples) {
        put16(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

std::unique_ptr<Audio> Audio::start(const std::filesystem::path& gameFolder, const qor::things::ThingDb& db,
                                    const std::vector<std::filesystem::path>& packFolders,
                                    const std::vector<std::filesystem::path>& audioFolders) {
    std::optional<qor::audio::AudioBag> bag;
    try {
        bag.emplace(qor::audio::openAudioBag(gameFolder, audioFolders));
    } catch (const std::exception& e) {
        SDL_Log("audio: no sound effects (%s)", e.what());
        return nullptr;
    }
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        SDL_Log("audio: SDL audio didn't start: %s", SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec device{};
    int sampleFrames = 0;
    std::uint32_t rate = 48000;
    if (SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &device, &sampleFrames) && device.freq > 0) {
        rate = static_cast<std::uint32_t>(device.freq);
    }
    SDL_AudioSpec source{};
    source.format = SDL_AUDIO_F32;
    source.channels = 2;
    source.freq = static_cast<int>(rate);
    SDL_AudioStream* stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &source, nullptr, nullptr);
    if (stream == nullptr) {
        SDL_Log("audio: no playback device: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<Audio> audio(new Audio(stream, rate, std::move(*bag), db, gameFolder, packFolders));
    SDL_SetAudioStreamGetCallback(stream, &Audio::audioStreamCallback, audio.get());
    SDL_ResumeAudioStreamDevice(stream);
    const auto defined = static_cast<std::size_t>(std::count_if(
        audio->events_.events.begin(), audio->events_.events.end(), [](const auto& e) { return e.defined; }));
    SDL_Log("audio: %u Hz, %zu sound events, %zu samples", rate, defined, audio->bag_.entries.size());
    return audio;
}

Audio::Audio(SDL_AudioStream* stream, std::uint32_t rate, qor::audio::AudioBag bag, const qor::things::ThingDb& db,
             const std::filesystem::path& gameFolder, const std::vector<std::filesystem::path>& packFolders)
    : stream_(stream),
      mixer_(rate),
      bag_(std::move(bag)),
      player_(events_, bag_, mixer_, SDL_GetTicks()),
      music_(mixer_, gameFolder, SDL_GetTicks(), packFolders),
      dialog_(mixer_, gameFolder, SDL_GetTicks(), packFolders),
      rate_(rate) {
    qor::audio::buildSoundEvents(events_, db, bag_);
}

Audio::~Audio() {
    // The stream goes first: after this no callback runs.
    SDL_DestroyAudioStream(stream_);
    stream_ = nullptr;
    std::filesystem::path path;
    {
        std::lock_guard lock(captureMutex_);
        path = capturePath_;
    }
    if (!path.empty()) {
        try {
            const auto bytes = captureWave(captured_, rate_);
            qor::writeFile(path, bytes.data(), bytes.size());
        } catch (const std::exception& e) {
            SDL_Log("audio capture: %s", e.what());
        }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL Audio::audioStreamCallback(void* self, SDL_AudioStream*, int additional, int) {
    static_cast<Audio*>(self)->callback(additional);
}

void Audio::callback(int bytes) {
    std::size_t frames = bytes > 0 ? static_cast<std::size_t>(bytes) / 8 : 0;
    while (frames > 0) {
        const std::size_t n = std::min<std::size_t>(frames, 1024);
        mixer_.mix(chunk_.data(), n);
        {
            std::lock_guard lock(captureMutex_);
            if (!capturePath_.empty() && captured_.size() < std::uint64_t{rate_} * 1200) {
                for (std::size_t i = 0; i < 2 * n; ++i) {
                    captured_.push_back(captureSample(chunk_[i]));
                }
            }
        }
        SDL_PutAudioStreamData(stream_, chunk_.data(), static_cast<int>(n * 8));
        frames -= n;
    }
}

void Audio::setCapture(const std::filesystem::path& path) {
    std::lock_guard lock(captureMutex_);
    capturePath_ = path;
}

void Audio::setVolumes(const qor::config::Config& settings) {
    const std::uint64_t now = SDL_GetTicks();
    fxVolume_ = readVolumeSetting(settings, "FXVolume");
    player_.setVolume(fxVolume_, now);
    dialog_.setVolume(readVolumeSetting(settings, "DialogVolume"), now);
    music_.setVolume(readVolumeSetting(settings, "MusicVolume"), now);
}

void Audio::applyOptions(const Options& options) {
    options_ = options;
    player_.setEnabled(options.soundEffects);
    dialog_.setEnabled(options.dialog);
    music_.setEnabled(options.music);
}

void Audio::update() {
    const std::uint64_t now = SDL_GetTicks();
    player_.update(now);
    music_.update(now);
    dialog_.update(now);
}

void Audio::play(std::uint32_t soundId, std::int32_t volume) {
    if (log_) {
        SDL_Log("audio: play %u %s vol %d", soundId, std::string(qor::audio::soundName(soundId)).c_str(), volume);
    }
    player_.play(soundId, volume, SDL_GetTicks());
}

void Audio::playNamed(std::string_view name, std::int32_t volume) {
    if (const auto id = qor::audio::soundId(name)) {
        play(*id, volume);
    }
}

void Audio::playPcm(std::shared_ptr<const void> owner, const std::int16_t* samples, std::uint64_t sampleCount,
                    std::uint32_t rate, std::uint16_t channels, std::int32_t volume) {
    // A mod's rate is capped as WAVE files' are: the mixer buffers rate / output
    // rate times the chunk ahead.
    if (!options_.soundEffects || sampleCount == 0 || rate == 0 || rate > qor::audio::kMaxWaveRate ||
        (channels != 1 && channels != 2) || samples == nullptr) {
        return;
    }
    mixer_.startStream(3, std::make_unique<HeldPcmDecoder>(std::move(owner), samples, sampleCount, rate, channels),
                       false);
    mixer_.setStreamGain(
        3, static_cast<float>(std::clamp(volume, 0, 100)) / 100.0F * static_cast<float>(fxVolume_) / 16384.0F);
}

void Audio::playMusic(std::int32_t track, std::int32_t volume) {
    music_.play(track, volume);
}

void Audio::playDialog(const std::string& name, std::int32_t volume) {
    if (log_)
        SDL_Log("audio: speech %s vol %d", name.c_str(), volume);
    dialog_.play(name, volume);
}

void Audio::stopDialog() {
    if (log_ && !dialog_.wantedName().empty())
        SDL_Log("audio: speech %s stopped", dialog_.wantedName().c_str());
    dialog_.stop();
}

void Audio::silence() {
    player_.stopAll();
    loops_.clear();
    cues_.clear();
    dialog_.stop();
    mixer_.stopStream(3);
}

void Audio::enterSession() {
    silence();
    music_.enterLevel();
    music_.play(0, 0);
}

void Audio::leaveSession() {
    silence();
    music_.play(0, 0);
    music_.leaveLevel();
}

void Audio::beginMovie() {
    silence();
    music_.pause(true);
    moviePause_ = true;
}

bool Audio::quiet() const {
    const auto m = music_.state();
    return (m == qor::audio::MusicPlayer::State::idle || m == qor::audio::MusicPlayer::State::paused) &&
           dialog_.wantedName().empty() && dialog_.state() == qor::audio::DialogPlayer::State::idle;
}

bool Audio::speaking() const {
    return !dialog_.wantedName().empty() || dialog_.state() != qor::audio::DialogPlayer::State::idle;
}

void Audio::playMovieSound(std::unique_ptr<qor::audio::AudioDecoder> decoder) {
    mixer_.startStream(2, std::move(decoder), false);
    mixer_.setStreamGain(2, 1.0F);
}

qor::audio::StreamStatus Audio::movieSoundPosition() {
    return mixer_.streamStatus(2);
}

void Audio::endMovie() {
    mixer_.stopStream(2);
    if (moviePause_) {
        moviePause_ = false;
        music_.pause(false);
    }
}

} // namespace qorsdl

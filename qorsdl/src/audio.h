#pragma once
// The game program's sound output: SDL's default playback device fed from the
// audio thread with the mixer's float stereo, and the main-thread entry points
// for sound effects, mods' PCM sounds, music, dialog, a movie's sound, the
// network's sound cues and the looping sounds of world objects.

#include "qor/audio/audio_bag.h"
#include "qor/audio/dialog_player.h"
#include "qor/audio/mixer.h"
#include "qor/audio/music_player.h"
#include "qor/audio/sound_events.h"
#include "qor/audio/sound_player.h"

#include <SDL3/SDL.h>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace qor::config {
class Config;
}
namespace qor::things {
class ThingDb;
}

namespace qorsdl {

// A volume setting of the stock settings file: 16384 when absent or not a
// number, else clamped to 0..16384.
std::int32_t readVolumeSetting(const qor::config::Config& settings, std::string_view key);

// One sample of the mix as the capture file stores it.
std::int16_t captureSample(float sample);
// The capture file: a 44-byte WAVE header (16-bit stereo at `rate`), then the samples.
std::vector<std::uint8_t> captureWave(const std::vector<std::int16_t>& samples, std::uint32_t rate);

class Audio {
public:
    struct Options {
        bool soundEffects = true;
        bool dialog = true;
        bool music = true;
    };

    // A sound cue of the network client, due at a game frame.
    struct Cue {
        std::uint32_t time = 0;
        std::uint8_t kind = 0;
        std::uint8_t spare = 0;
        std::uint16_t id = 0;
        std::uint8_t volume = 0;
        std::int8_t pan = 0;
        std::uint8_t spare2[2] = {0, 0};
    };

    struct Listener {
        float x = 0;
        float y = 0;
        float panCentreX = 0;
        float panHalfWidth = 320;
    };

    struct Loop {
        qor::audio::LoopHandle handle;
        bool heard = false;
        std::int32_t sound = 0;
        std::int32_t volume = 0;
        std::int32_t pan = 0;
    };

    // Cues due further ahead of the display clock than this are dropped when
    // queued, and no more than kMaxQueuedCues wait at once: the queue runs in
    // order, so one cue far in the future would hold up every later one.
    static constexpr double kMaxCueLead = 300.0;
    static constexpr std::size_t kMaxQueuedCues = 4096;

    // None (with a log line) when the sound bag or the device cannot be had.
    // `packFolders`: the loaded content packs' folders, for music and dialog;
    // `audioFolders`: their "audio" folders, in pack order, for replacement
    // sounds.
    static std::unique_ptr<Audio> start(const std::filesystem::path& gameFolder, const qor::things::ThingDb& db,
                                        const std::vector<std::filesystem::path>& packFolders = {},
                                        const std::vector<std::filesystem::path>& audioFolders = {});
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    static void SDLCALL audioStreamCallback(void* self, SDL_AudioStream* stream, int additional, int total);

    void setCapture(const std::filesystem::path& path);
    void setVolumes(const qor::config::Config& settings);
    void applyOptions(const Options& options);
    const Options& options() const { return options_; }
    void setLog(bool on) { log_ = on; }
    void update();

    void play(std::uint32_t soundId, std::int32_t volume);
    void playNamed(std::string_view name, std::int32_t volume);
    void playPcm(std::shared_ptr<const void> owner, const std::int16_t* samples, std::uint64_t sampleCount,
                 std::uint32_t rate, std::uint16_t channels, std::int32_t volume);
    void playMusic(std::int32_t track, std::int32_t volume);
    void playDialog(const std::string& name, std::int32_t volume);
    void stopDialog();
    void silence();
    void enterSession();
    void leaveSession();
    void beginMovie();
    bool quiet() const;
    // A speech is playing or about to play (music does not count).
    bool speaking() const;
    void playMovieSound(std::unique_ptr<qor::audio::AudioDecoder> decoder);
    qor::audio::StreamStatus movieSoundPosition();
    void endMovie();

    // Cues and object loops.
    std::function<void(std::uint8_t, std::uint32_t)> cueHandler;
    // `clock`: the display clock in game frames, as `cue` takes it.
    void queueCue(const Cue& cue, double clock);
    void cue(double clock);
    std::size_t queuedCues() const { return cues_.size(); }
    void setListener(const Listener& listener);
    void objectSound(std::uint64_t key, std::int32_t sound, bool audible, float x, float y);
    void loopSound(std::uint64_t key, std::int32_t sound, std::int32_t volume);
    void updateLoops();
    const std::map<std::uint64_t, Loop>& loops() const { return loops_; }

    std::uint32_t rate() const { return rate_; }
    qor::audio::Mixer& mixer() { return mixer_; }
    qor::audio::MusicPlayer& musicPlayer() { return music_; }
    qor::audio::DialogPlayer& dialogPlayer() { return dialog_; }
    const qor::audio::SoundEventTable& soundEvents() const { return events_; }

private:
    // The tests read the samples captured and the sound player's state.
    friend struct AudioTestAccess;
    Audio(SDL_AudioStream* stream, std::uint32_t rate, qor::audio::AudioBag bag, const qor::things::ThingDb& db,
          const std::filesystem::path& gameFolder, const std::vector<std::filesystem::path>& packFolders);
    void callback(int bytes);

    SDL_AudioStream* stream_;
    qor::audio::Mixer mixer_;
    qor::audio::AudioBag bag_;
    qor::audio::SoundEventTable events_;
    qor::audio::SoundPlayer player_;
    qor::audio::MusicPlayer music_;
    qor::audio::DialogPlayer dialog_;
    Options options_;
    std::deque<Cue> cues_;
    std::map<std::uint64_t, Loop> loops_;
    Listener listener_;
    std::uint32_t rate_;
    std::int32_t fxVolume_ = 16384;
    bool log_ = false;
    bool moviePause_ = false;
    std::filesystem::path capturePath_;
    std::mutex captureMutex_;
    std::vector<std::int16_t> captured_;
    std::vector<float> chunk_ = std::vector<float>(2 * 1024);
};

} // namespace qorsdl

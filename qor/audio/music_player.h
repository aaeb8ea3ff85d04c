#pragma once
// Music tracks by number on mixer stream 0: requests are recorded, and
// `update`, once a frame, fades, starts, loops, pauses and stops them.

#include "qor/audio/fader.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::audio {

class Mixer;

struct MusicRequest {
    std::int32_t track = 0;
    std::int32_t volume = 0;
    std::uint64_t position = 0;
};

// The file name of a track; empty for 0 and for numbers above 29.
std::string_view musicTrackName(std::int32_t track);

class MusicPlayer {
public:
    enum class State : std::uint8_t { idle = 0, playing = 1, stopping = 2, paused = 3, pausing = 4 };
    static constexpr std::size_t kMusicStream = 0;

    MusicPlayer(Mixer& mixer, std::filesystem::path gameFolder, std::uint64_t now,
                std::vector<std::filesystem::path> packFolders = {});

    void play(std::int32_t track, std::int32_t volume);
    // Track in the low 32 bits, volume in the high 32 bits.
    void playAt(std::uint64_t trackAndVolume, std::uint64_t position);
    // The request with the frame being heard, in the form playAt takes.
    std::pair<std::uint64_t, std::uint32_t> nowPlaying() const;
    std::pair<std::uint64_t, std::uint32_t> savedEntry(std::int32_t i) const;
    void setSavedEntry(std::int32_t i, std::uint64_t trackAndVolume, std::int64_t position);
    bool push();
    void pop();
    void hold(std::int32_t track, std::int32_t volume);
    void release();
    void enterLevel();
    void leaveLevel();
    void pause(bool on);
    void setEnabled(bool on) { enabled_ = on; }
    void setVolume(std::int32_t volume, std::uint64_t now);
    void update(std::uint64_t now);
    bool isPlaying() const;
    void stop();

    // Read and written directly by the save code.
    std::int32_t savedCount = 0;

    State state() const { return state_; }
    std::int32_t loadedTrack() const { return loadedTrack_; }
    std::int32_t loadedVolume() const { return loadedVolume_; }
    std::int32_t level() const { return level_; }
    std::uint32_t pauseCount() const { return pauseCount_; }
    const Fader& fade() const { return fade_; }
    const MusicRequest& request() const { return slots_[current_]; }

private:
    MusicRequest heard() const;
    void place(const MusicRequest& r);
    bool startTrack(std::uint64_t now);
    void stopStream();
    void applyGain();
    std::size_t storageLevel() const { return static_cast<std::size_t>(std::min(level_, 2)); }

    Mixer* mixer_;
    std::filesystem::path gameFolder_;
    std::vector<std::filesystem::path> packFolders_;
    bool enabled_ = true;
    State state_ = State::idle;
    std::array<MusicRequest, 2> slots_{};
    std::size_t current_ = 0;
    std::int32_t loadedTrack_ = 0;
    std::int32_t loadedVolume_ = 0;
    std::uint32_t pauseCount_ = 0;
    std::array<std::array<MusicRequest, 6>, 3> saved_{};
    bool held_ = false;
    MusicRequest heldRequest_;
    std::int32_t level_ = 0;
    std::array<std::int32_t, 3> levelCounts_{};
    Fader settingsGain_;
    Fader fade_;
};

} // namespace qor::audio

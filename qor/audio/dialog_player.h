#pragma once
// Spoken dialog files by name on mixer stream 1: a new line replaces the one
// playing after a 500 ms fade.

#include "qor/audio/fader.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::audio {

class Mixer;

class DialogPlayer {
public:
    enum class State : std::uint8_t { idle = 0, starting = 2, playing = 3, fadingOut = 4 };
    static constexpr std::size_t kDialogStream = 1;

    DialogPlayer(Mixer& mixer, std::filesystem::path gameFolder, std::uint64_t now,
                 std::vector<std::filesystem::path> packFolders = {});

    void play(const std::string& name, std::int32_t volume);
    void stop();
    void setEnabled(bool on) { enabled_ = on; }
    void setVolume(std::int32_t volume, std::uint64_t now);
    void update(std::uint64_t now);

    State state() const { return state_; }
    const std::string& wantedName() const { return wantedName_; }
    const std::string& currentName() const { return currentName_; }
    const Fader& fade() const { return fade_; }

private:
    void setGain();

    Mixer* mixer_;
    std::filesystem::path gameFolder_;
    std::vector<std::filesystem::path> packFolders_;
    bool enabled_ = true;
    State state_ = State::idle;
    std::string wantedName_;
    std::int32_t wantedVolume_ = 100;
    std::string currentName_;
    std::int32_t currentVolume_ = 100;
    bool playing_ = false;
    Fader settingsGain_;
    Fader fade_;
};

} // namespace qor::audio

#include "qor/audio/dialog_player.h"

#include "qor/audio/mixer.h"
#include "qor/audio/stream_files.h"

#include <algorithm>

namespace qor::audio {

DialogPlayer::DialogPlayer(Mixer& mixer, std::filesystem::path gameFolder, std::uint64_t now,
                           std::vector<std::filesystem::path> packFolders)
    : mixer_(&mixer),
      gameFolder_(std::move(gameFolder)),
      packFolders_(std::move(packFolders)),
      settingsGain_(Fader::make(16384, 1073741, 1000, now)),
      fade_(Fader::make(16384, 2147483, 500, now)) {}

void DialogPlayer::play(const std::string& name, std::int32_t volume) {
    if (!enabled_ || name.empty()) {
        return;
    }
    wantedName_ = name;
    wantedVolume_ = std::min(volume, 100);
}

void DialogPlayer::stop() {
    wantedName_.clear();
    currentName_.clear();
}

void DialogPlayer::setVolume(std::int32_t volume, std::uint64_t) {
    settingsGain_.snapTo(std::clamp(volume, 0, 16384));
}

void DialogPlayer::setGain() {
    const float gain = static_cast<float>(fade_.value()) / 16384.0F *
                       (static_cast<float>(settingsGain_.value()) / 16384.0F) *
                       static_cast<float>(std::clamp(currentVolume_, 0, 100)) / 100.0F;
    mixer_->setStreamGain(kDialogStream, gain);
}

void DialogPlayer::update(std::uint64_t now) {
    const StreamStatus status = mixer_->streamStatus(kDialogStream);
    const bool live = status.active && !status.finished;
    switch (state_) {
        case State::idle:
            if (!wantedName_.empty() && enabled_) {
                if (auto decoder = openStreamFile(gameFolder_, "dialog", wantedName_, packFolders_)) {
                    mixer_->startStream(kDialogStream, std::move(decoder), true);
                    playing_ = true;
                    state_ = State::starting;
                } else {
                    wantedName_.clear();
                }
            }
            break;
        case State::starting:
            fade_.snapTo(16384);
            currentName_ = wantedName_;
            currentVolume_ = wantedVolume_;
            setGain();
            mixer_->setStreamPaused(kDialogStream, false);
            state_ = State::playing;
            break;
        case State::playing:
            if (!enabled_ || wantedName_.empty() || wantedName_ != currentName_ || !playing_ || !live) {
                fade_.rampTo(0, now);
                state_ = State::fadingOut;
            }
            break;
        case State::fadingOut:
            if (!playing_ || !live || fade_.current < (1 << 16)) {
                mixer_->stopStream(kDialogStream);
                playing_ = false;
                state_ = State::idle;
                if (wantedName_ == currentName_) {
                    wantedName_.clear();
                }
                currentName_.clear();
            }
            break;
    }
    settingsGain_.step(now);
    fade_.step(now);
    if (playing_) {
        setGain();
    }
}

} // namespace qor::audio

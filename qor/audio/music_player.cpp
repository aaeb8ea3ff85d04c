#include "qor/audio/music_player.h"

#include "qor/audio/mixer.h"
#include "qor/audio/stream_files.h"

#include <algorithm>

namespace qor::audio {
namespace {

constexpr std::array<std::string_view, 30> kTracks = {
    "",      "chap1",   "chap2wiz", "chap2con", "chap2war", "chap3", "chap4",   "chap5",   "chap6",   "chap7",
    "chap8", "chap9",   "chapa",    "chapb",    "title",    "town1", "town2",   "town3",   "sub1",    "sub2",
    "sub3",  "wander1", "wander2",  "wander3",  "credits",  "shell", "action1", "action2", "action3", "wander4"};

constexpr std::int32_t kGainSpeed = 1073741;

std::int32_t clampVolume(std::int32_t v) {
    return std::clamp(v, 0, 100);
}

std::uint64_t pack(const MusicRequest& r) {
    return static_cast<std::uint32_t>(r.track) | (std::uint64_t{static_cast<std::uint32_t>(r.volume)} << 32);
}

MusicRequest unpack(std::uint64_t trackAndVolume, std::uint64_t position) {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(trackAndVolume)),
            clampVolume(static_cast<std::int32_t>(static_cast<std::uint32_t>(trackAndVolume >> 32))), position};
}

} // namespace

std::string_view musicTrackName(std::int32_t track) {
    return track < 0 || track >= static_cast<std::int32_t>(kTracks.size()) ? std::string_view{}
                                                                           : kTracks[static_cast<std::size_t>(track)];
}

MusicPlayer::MusicPlayer(Mixer& mixer, std::filesystem::path gameFolder, std::uint64_t now,
                         std::vector<std::filesystem::path> packFolders)
    : mixer_(&mixer),
      gameFolder_(std::move(gameFolder)),
      packFolders_(std::move(packFolders)),
      settingsGain_(Fader::make(16384, kGainSpeed, 1000, now)),
      fade_(Fader::make(16384, kGainSpeed, 1000, now)) {}

void MusicPlayer::place(const MusicRequest& r) {
    if (held_) {
        heldRequest_ = r;
        return;
    }
    current_ = 1 - current_;
    slots_[current_] = r;
}

void MusicPlayer::play(std::int32_t track, std::int32_t volume) {
    place({track, clampVolume(volume), 0});
}

void MusicPlayer::playAt(std::uint64_t trackAndVolume, std::uint64_t position) {
    place(unpack(trackAndVolume, position));
}

MusicRequest MusicPlayer::heard() const {
    MusicRequest r = slots_[current_];
    const StreamStatus status = mixer_->streamStatus(kMusicStream);
    if (status.active && !status.finished && loadedTrack_ == r.track) {
        r.position = status.frame;
    }
    return r;
}

std::pair<std::uint64_t, std::uint32_t> MusicPlayer::nowPlaying() const {
    const MusicRequest r = heard();
    return {pack(r), static_cast<std::uint32_t>(r.position)};
}

std::pair<std::uint64_t, std::uint32_t> MusicPlayer::savedEntry(std::int32_t i) const {
    const MusicRequest& r = saved_[storageLevel()][static_cast<std::size_t>(std::clamp(i, 0, 5))];
    return {pack(r), static_cast<std::uint32_t>(r.position)};
}

void MusicPlayer::setSavedEntry(std::int32_t i, std::uint64_t trackAndVolume, std::int64_t position) {
    MusicRequest r{static_cast<std::int32_t>(static_cast<std::uint32_t>(trackAndVolume)),
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(trackAndVolume >> 32)),
                   static_cast<std::uint64_t>(std::max<std::int64_t>(position, 0))};
    saved_[storageLevel()][static_cast<std::size_t>(std::clamp(i, 0, 5))] = r;
}

bool MusicPlayer::push() {
    if (savedCount > 5) {
        savedCount = 6;
        return false;
    }
    savedCount = std::max(savedCount, 0);
    saved_[storageLevel()][static_cast<std::size_t>(savedCount)] = heard();
    ++savedCount;
    return true;
}

void MusicPlayer::pop() {
    if (savedCount < 1) {
        savedCount = 0;
        return;
    }
    savedCount = std::min(savedCount, 6) - 1;
    MusicRequest r = saved_[storageLevel()][static_cast<std::size_t>(savedCount)];
    r.volume = clampVolume(r.volume);
    place(r);
}

void MusicPlayer::hold(std::int32_t track, std::int32_t volume) {
    heldRequest_ = heard();
    place({track, clampVolume(volume), 0});
    held_ = true;
}

void MusicPlayer::release() {
    held_ = false;
    MusicRequest r = heldRequest_;
    r.volume = clampVolume(r.volume);
    place(r);
}

void MusicPlayer::enterLevel() {
    if (level_ > 2) {
        level_ = 3;
        return;
    }
    savedCount = std::clamp(savedCount, 0, 6);
    if (savedCount <= 5) {
        saved_[storageLevel()][static_cast<std::size_t>(savedCount)] = heard();
        ++savedCount;
    }
    levelCounts_[static_cast<std::size_t>(level_)] = savedCount;
    savedCount = 0;
    ++level_;
}

void MusicPlayer::leaveLevel() {
    if (level_ <= 0) {
        level_ = 0;
        return;
    }
    --level_;
    const std::int32_t n = std::min(levelCounts_[static_cast<std::size_t>(level_)], 6);
    if (n <= 0) {
        savedCount = 0;
        return;
    }
    savedCount = n - 1;
    MusicRequest r = saved_[storageLevel()][static_cast<std::size_t>(n - 1)];
    r.volume = clampVolume(r.volume);
    place(r);
}

void MusicPlayer::pause(bool on) {
    if (on) {
        ++pauseCount_;
    } else if (pauseCount_ > 0) {
        --pauseCount_;
    }
}

void MusicPlayer::setVolume(std::int32_t volume, std::uint64_t) {
    settingsGain_.snapTo(std::clamp(volume, 0, 16384));
    applyGain();
}

bool MusicPlayer::isPlaying() const {
    const StreamStatus s = mixer_->streamStatus(kMusicStream);
    return s.active && !s.finished;
}

void MusicPlayer::stop() {
    stopStream();
}

void MusicPlayer::stopStream() {
    mixer_->stopStream(kMusicStream);
    loadedTrack_ = 0;
}

void MusicPlayer::applyGain() {
    const float gain = static_cast<float>(fade_.value()) / 16384.0F *
                       (static_cast<float>(settingsGain_.value()) / 16384.0F) *
                       static_cast<float>(clampVolume(loadedVolume_)) / 100.0F;
    mixer_->setStreamGain(kMusicStream, gain);
}

bool MusicPlayer::startTrack(std::uint64_t now) {
    stopStream();
    MusicRequest& r = slots_[current_];
    const std::string_view name = musicTrackName(r.track);
    if (name.empty()) {
        return false;
    }
    auto decoder = openStreamFile(gameFolder_, "music", name, packFolders_);
    if (!decoder) {
        return false;
    }
    decoder->seek(r.position);
    fade_.snapTo(0);
    fade_.rampTo(16384, now);
    loadedTrack_ = r.track;
    loadedVolume_ = r.volume;
    r.position = 0;
    mixer_->startStream(kMusicStream, std::move(decoder), false);
    applyGain();
    return true;
}

void MusicPlayer::update(std::uint64_t now) {
    const MusicRequest& r = slots_[current_];
    const StreamStatus status = mixer_->streamStatus(kMusicStream);
    const bool live = status.active && !status.finished;
    switch (state_) {
        case State::idle:
            if (pauseCount_ > 0) {
                if (enabled_) {
                    state_ = State::paused;
                }
            } else if (r.track != 0 && enabled_) {
                if (startTrack(now)) {
                    state_ = State::playing;
                } else {
                    slots_[current_].track = 0;
                }
            }
            break;
        case State::playing:
            if (enabled_ && loadedTrack_ == r.track && live) {
                if (pauseCount_ > 0) {
                    fade_.rampTo(0, now);
                    state_ = State::pausing;
                }
            } else {
                fade_.rampTo(0, now);
                state_ = State::stopping;
            }
            break;
        case State::stopping:
            if (!live || fade_.current < (1 << 16)) {
                stopStream();
                state_ = State::idle;
            }
            break;
        case State::paused:
            if (pauseCount_ > 0) {
                if (!enabled_) {
                    stopStream();
                    state_ = State::idle;
                }
            } else if (enabled_ && loadedTrack_ == r.track && live) {
                fade_.rampTo(16384, now);
                mixer_->setStreamPaused(kMusicStream, false);
                state_ = State::playing;
            } else {
                stopStream();
                state_ = State::idle;
            }
            break;
        case State::pausing:
            if (!live) {
                stopStream();
                state_ = State::idle;
            } else if (fade_.current < (1 << 16)) {
                mixer_->setStreamPaused(kMusicStream, true);
                state_ = State::paused;
            }
            break;
    }
    settingsGain_.step(now);
    fade_.step(now);
    applyGain();
}

} // namespace qor::audio

// Briefings between the chapters of a solo game, the quest's stage screens
// and statistics, and the credits: their start, their 30 Hz tick, the skip
// on a key and the fades that lead out of them back into the game.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/audio.h"
#include "qorsdl/src/gui/painter.h"

#include "qor/player/save_list.h"
#include "qor/strings/string_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace qorsdl {

namespace {

constexpr int kGauntletScreen = 254;
constexpr int kCredits = 255;
constexpr std::uint64_t kMinimumMs = 15000;
constexpr std::uint32_t kStageChime = 582;
constexpr int kBlinkTicks = 30;
constexpr int kBriefingVolume = 50;
constexpr int kVoiceVolume = 100;

void logLine(const std::string& line) {
    SDL_Log("%s", line.c_str());
}

int chapterMusic(int number, int playerClass) {
    if (number == 0)
        return 1;
    if (number == 1)
        return playerClass == 1 ? 2 : playerClass == 2 ? 3 : 4;
    return number + 3;
}

} // namespace

void Cinematics::playSound(std::uint32_t id) const {
    if (resources_.playSound)
        resources_.playSound(id);
}

void Cinematics::stopVoice() {
    if (audio_ != nullptr)
        audio_->stopDialog();
}

// The voice stopped and the briefing marked as ended.
void Cinematics::quietBriefing() {
    stopVoice();
    briefing_.dismissed = true;
    briefing_.voicePending = false;
    briefing_.start = 0;
}

std::string Cinematics::creditsVoice() const {
    const bool known = static_cast<bool>(callbacks_.completedClasses);
    const std::uint8_t done = known ? callbacks_.completedClasses() : 0;
    auto clear = [done](int bit) { return (done & (1u << bit)) == 0; };
    struct Choice {
        const char* first;
        int firstBit;
        const char* second;
        int secondBit;
    };
    static constexpr std::array<Choice, 3> kChoices = {{{"gmcap14e.wav", 1, "gmcap13e.wav", 2},
                                                        {"gmcap17e.wav", 0, "gmcap18e.wav", 2},
                                                        {"gmcap16e.wav", 1, "gmcap15e.wav", 0}}};
    if (voiceClass_ < 0 || voiceClass_ > 2)
        return {};
    const Choice& c = kChoices[static_cast<std::size_t>(voiceClass_)];
    if (!known)
        return c.first;
    if (clear(c.firstBit))
        return c.first;
    if (clear(c.secondBit))
        return c.second;
    return {};
}

void Cinematics::showBriefing(int number, int mode, int flags) {
    startBriefing(number, mode, flags, static_cast<std::uint8_t>(number + 1));
}

void Cinematics::startBriefing(int number, int mode, int flags, std::uint8_t shownAs) {
    if (callbacks_.setBriefingShown)
        callbacks_.setBriefingShown(shownAs);
    if ((number < 0 || number > 10) && number != kGauntletScreen && number != kCredits)
        return;
    inBriefingSequence_ = true;
    briefingActive_ = true;
    Briefing& b = briefing_;
    b.voiceStarted = true;
    b.dismissed = false;
    b.loadMenuOffered = false;
    b.skippable = true;
    b.textVisible = true;
    b.number = number;
    b.mode = mode;
    b.screenKind = 0;
    if (number == kGauntletScreen) {
        b.voiceFile.clear();
        b.text.clear();
        if ((flags & 1) != 0) {
            b.screenKind = 1;
            b.background = "MenuSystemBG";
        } else if ((flags & 4) != 0) {
            b.screenKind = 4;
            b.background = "GauntletInstructionBackground";
        } else {
            b.screenKind = 2;
            b.background = stage_.background;
            b.text = stage_.text;
        }
        if (callbacks_.closeSpellBook)
            callbacks_.closeSpellBook();
        b.musicTrack = 0;
    } else if (number == kCredits) {
        b.background.clear();
        b.text = text("Qor:Credits");
        b.voiceFile = creditsVoice();
        b.mode = kCredits;
        b.musicTrack = 24;
    } else {
        const std::string_view cls = qor::player::className(playerClass_);
        std::string key = fmt::format("Briefing:{}Chapter{}{}", cls, mode != 0 ? "Begin" : "Loss", number + 1);
        if (key.size() > 63)
            key.resize(63);
        b.background = key.substr(9);
        b.text = text(key);
        b.voiceFile.clear();
        if (resources_.strings != nullptr)
            if (const auto* label = resources_.strings->find(key); label != nullptr && !label->strings.empty())
                b.voiceFile = label->strings.front().extra;
        b.musicTrack = chapterMusic(number, playerClass_);
    }
    const gui::Painter measure(nullptr, &resources_, 1.0f, 0.0f, 0.0f);
    b.textHeight = measure.textHeight(b.text, true, 480);
    if (number == kCredits) {
        b.textEndY = -b.textHeight - 20;
        b.textY = 500;
    } else {
        b.textEndY = (464 - b.textHeight) / 2;
        b.textY = static_cast<float>(b.textEndY);
    }
    b.voicePending = false;
    if (number != kGauntletScreen) {
        if (b.mode != 0) {
            b.voicePending = true;
        } else {
            std::uint8_t& seen = lossSeen_[static_cast<std::size_t>(number)];
            if (noLoadMenuOnLoss || seen == 0) {
                b.voicePending = true;
                seen = 1;
            } else if (tryOpenLoadMenu()) {
                b.loadMenuOffered = true;
                b.skippable = false;
                // The menu's list stands where the text would: the text goes.
                b.textVisible = false;
            }
            // A menu that cannot open is tried again at the end, which then
            // fades back into the game.
        }
    }
    if (audio_ != nullptr)
        audio_->musicPlayer().hold(b.musicTrack, kBriefingVolume);
    b.fadedIn = false;
    b.start = now_;
    startFadeFromBlack(kFadeTicks, true, [this] {
        Briefing& in = briefing_;
        logLine(fmt::format("cinematics: briefing {} / {} in, voice {}", in.number, in.mode, in.voiceFile));
        in.fadedIn = true;
        if (in.voicePending) {
            if (audio_ != nullptr && !in.voiceFile.empty())
                audio_->playDialog(in.voiceFile, kVoiceVolume);
            in.voiceStarted = true;
        }
    });
    if (b.voicePending && !b.fadedIn)
        b.voiceStarted = false;
}

void Cinematics::briefingTick() {
    Briefing& b = briefing_;
    if (!briefingActive_ || !b.textVisible)
        return;
    if (b.number == kCredits)
        b.textY -= 1;
    if (b.screenKind != 0) {
        if (b.screenKind == 4 && callbacks_.closeSpellBook)
            callbacks_.closeSpellBook();
        bool& phase = b.screenKind == 4 ? stage_.blinkOn[0] : b.screenKind == 2 ? stage_.blinkOn[1] : stage_.blinkOn[2];
        if (tickCount_ % kBlinkTicks == 0)
            phase = !phase;
        stage_.blinkVisible = phase;
    }
    if (static_cast<int>(b.textY) > b.textEndY || !b.voiceStarted)
        return;
    if (audio_ != nullptr && audio_->dialogPlayer().state() != qor::audio::DialogPlayer::State::idle)
        return;
    if (b.start != 0 && now_ <= b.start + kMinimumMs)
        return;
    if ((b.screenKind == 1 || b.screenKind == 4) && !b.dismissed)
        return;
    if (b.screenKind == 2 && stage_.chime)
        playSound(kStageChime);
    quietBriefing();
    if (b.mode != 0 || noLoadMenuOnLoss) {
        fadeOutOfBriefing();
    } else if (!b.loadMenuOffered) {
        b.loadMenuOffered = true;
        // A lost chapter whose menu cannot open fades back into the game.
        if (!tryOpenLoadMenu())
            fadeOutOfBriefing();
        b.skippable = false;
    }
    b.textVisible = false;
}

bool Cinematics::skipBriefing() {
    Briefing& b = briefing_;
    if (!b.skippable || !b.fadedIn || noSkip_ == 1)
        return false;
    quietBriefing();
    if (b.mode == 0) {
        if (noLoadMenuOnLoss) {
            fadeOutOfBriefing();
        } else {
            b.loadMenuOffered = true;
            if (tryOpenLoadMenu())
                b.textVisible = false;
            else
                fadeOutOfBriefing();
        }
    } else if (b.mode == kCredits) {
        fadeOutOfBriefing();
    }
    b.skippable = false;
    return true;
}

bool Cinematics::lossChoiceDue() const {
    const Briefing& b = briefing_;
    return briefingActive_ && b.screenKind == 0 && b.mode == 0 && b.number >= 0 && b.number <= 10 &&
           !b.loadMenuOffered && !noLoadMenuOnLoss;
}

bool Cinematics::offerLossChoice() {
    if (!lossChoiceDue())
        return false;
    Briefing& b = briefing_;
    quietBriefing(); // a voice still waiting for the fade-in never starts either
    b.loadMenuOffered = true;
    b.skippable = false;
    if (!tryOpenLoadMenu()) {
        fadeOutOfBriefing();
        return false;
    }
    b.textVisible = false;
    return true;
}

void Cinematics::fadeOutOfBriefing() {
    quietBriefing();
    startFadeToBlack(kFadeTicks, true, [this] { briefingOver(); });
    mapDrawn_ = false;
}

void Cinematics::briefingOver() {
    Briefing& b = briefing_;
    briefingActive_ = false;
    b.skippable = false;
    quietBriefing();
    if (audio_ != nullptr)
        audio_->musicPlayer().release();
    mapDrawn_ = true;
    if (b.mode == kCredits) {
        voiceClass_ = -1;
        if (callbacks_.leaveGame)
            deferred_.push_back(callbacks_.leaveGame);
    } else if (b.screenKind == 1 || b.screenKind == 4) {
        showBriefing(kGauntletScreen, 1, 2);
        return;
    }
    startFadeFromBlack(kFadeTicks, true, [this] {
        quietBriefing();
        inBriefingSequence_ = false;
        setPaused(0, kPauseBriefing);
    });
}

} // namespace qorsdl

#pragma once

// The quest mode's two windows: the game over ("GGOver.wnd") with the run's
// statistics, a countdown and the continue and quit buttons, and the notice
// ("SKey.wnd") with its closing button. The App feeds them the client's
// quest record once a frame; the buttons' actions run at the next update.

#include "qorsdl/src/gui/window_set.h"
#include "qorsdl/src/screens/server_texts.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

class QuestWindows {
public:
    struct Hooks {
        std::function<void()> continueGame;
        std::function<void()> quit;
    };
    // What the client's world knows of the quest.
    struct Record {
        bool noticeOn = false;
        int noticeCount = 0;
        std::uint16_t generators = 0, secrets = 0, kills = 0;
        int overFrame = 0;
        int overCount = 0;
    };
    // A mode screen's own words for the game over.
    struct TitleOverride {
        bool present = false;
        // "{continue}" and "{quit}" in the message read as the buttons'
        // own labels.
        std::string title, message;
        bool keepStatistics = false;
        // The mode shows its own end: the game-over window closes and a new
        // game-over does not open it.
        bool hidden = false;
    };

    static constexpr std::uint32_t kQuit = 10701, kContinue = 10702, kTitle = 10703, kSecrets = 10707, kKills = 10708,
                                   kMessage = 10709, kGenerators = 10710, kCountdown = 10712, kNoticeClose = 10803;
    // The window's free lines: what the game over took, what was lost by
    // name, what was forgotten.
    static constexpr std::uint32_t kPenalty = 10705, kPenaltyLost = 10706, kPenaltyForgotten = 10711;
    static constexpr int kCountdownFrames = 900;

    // A window file that does not load leaves that window out (logged).
    QuestWindows(const gui::Resources& resources, const std::filesystem::path& windowFolder, Hooks hooks);

    void update(const Record& record, int clientFrame, bool hosted, std::uint64_t nowMs);
    void draw(SDL_Renderer* renderer, int width, int height);
    bool handleEvent(const SDL_Event& event, int width, int height);

    // What the player's game over took, as the host's messages tell it: a
    // game over begins a new account, the names lost and forgotten add to
    // it. The game-over window says it in its free lines while it shows.
    void notePenalty(const GameOverPenalty& penalty);
    // Whether a game over's penalty is said in the window: it opens on a
    // game over (the file loaded, no mode showing its own end instead).
    bool saysPenalty() const { return gameOver_ != nullptr && !titleOverride.hidden; }

    bool shown() const;
    bool gameOverShown() const;
    bool noticeShown() const;
    gui::Window* gameOver() const { return gameOver_; }
    gui::Window* notice() const { return notice_; }
    TitleOverride titleOverride;

private:
    gui::WindowSet windows_;
    Hooks hooks_;
    gui::Window* gameOver_ = nullptr;
    gui::Window* notice_ = nullptr;
    int overCount_ = 0;
    int overFrame_ = 0;
    int noticeCount_ = 0;
    GameOverPenalty penalty_;
    std::vector<std::function<void()>> deferred_;
};

// Copies the template; "%s", "%S" and "%d" take the next argument in turn
// (empty when none is left), "%%" is a percent sign, digits and minus signs
// after a percent sign (a width) are dropped. Unlike the server texts'
// formatWithStrings, nothing is padded.
std::string formatTemplate(std::string_view pattern, const std::vector<std::string>& arguments);
// Shows the window centred on the 640 x 480 layout.
void showCentred(gui::Window& window);

} // namespace qorsdl

#pragma once

// The death of the player of a solo game this program hosts. The host
// records a solo death and stops the player; a map whose script shows its
// own death screen does so about a second later. On any other map nothing
// would follow, so the front end does what such a script does: the fall
// plays out in the world for a few seconds, then the screen fades to black
// and the chapter-loss screen leads to the load menu, where the player
// loads a save or quits. That choice is offered at the latest a few seconds
// after the death (or at a key on the loss screen), and the log says when.

#include <cstdint>
#include <string>

namespace qorsdl {

struct LiveGame;

// When a death is seen and when its death screen is due: the rules, apart
// from the application, so that they can be tested alone.
class SoloDeathWatch {
public:
    // How long the fall is left on screen before the death screen starts.
    static constexpr std::uint64_t kFallShownMs = 3000;
    // How long after the death the choice (load a save or quit) comes at
    // the latest, whatever the loss screen still plays.
    static constexpr std::uint64_t kChoiceDueMs = 5000;

    struct Frame {
        bool solo = false;       // a solo game this program hosts, without a game mode
        bool dead = false;       // the local player's record says he died
        std::uint32_t map = 0;   // the client's count of loaded maps
        bool briefingUp = false; // a briefing holds the screen (a map script's death screen)
        bool menuUp = false;     // a menu, a dialog or a fade holds it
        bool lossUp = false;     // a chapter-loss screen is up and has not offered its choice
        bool choiceOpen = false; // the load menu (load a save or quit) is open
        std::uint64_t nowMs = 0;
    };
    enum class Step { None, Died, ShowDeathScreen, OfferChoice, ChoiceOffered };

    // What this frame calls for. Died comes once per death; ShowDeathScreen
    // once after it, when the fall was shown long enough and nothing else
    // (a map script's own death screen) took the screen meanwhile;
    // OfferChoice each frame from kChoiceDueMs after the death while a loss
    // screen is up without its choice; ChoiceOffered once, the first frame
    // the choice is open. A new map, a player alive again or a game that is
    // no solo one starts over.
    Step step(const Frame& frame);
    // Milliseconds from the death to the frame's time.
    std::uint64_t sinceDeath(std::uint64_t nowMs) const { return nowMs - diedAt_; }

    // A death whose death screen is up or due: the choice that follows is
    // the death's.
    bool deathPending() const { return died_; }
    bool screenShown() const { return shown_; }

private:
    bool died_ = false;
    bool shown_ = false;
    bool offered_ = false;
    std::uint32_t map_ = 0;
    std::uint64_t diedAt_ = 0;
};

// Once a game frame: logs the death, starts the death screen, offers its
// choice when it is due and logs the offer.
void soloDeathStep(LiveGame& game);
// Logs what the player chose after a death, on the death screen's load menu
// or the quit menu ("loads AUTOSAVE", "quits"); nothing while he lives.
void soloDeathChoice(LiveGame& game, const std::string& choice);

} // namespace qorsdl

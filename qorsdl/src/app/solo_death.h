#pragma once

// The death of the player of a solo game this program hosts. The host
// records a solo death and stops the player; a map whose script shows its
// own death screen does so about a second later. On any other map nothing
// would follow, so the front end does what such a script does: the fall
// plays out in the world for a few seconds, then the screen fades to black
// and the chapter-loss screen leads to the load menu, where the player
// loads a save or quits.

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

    struct Frame {
        bool solo = false;       // a solo game this program hosts, without a game mode
        bool dead = false;       // the local player's record says he died
        std::uint32_t map = 0;   // the client's count of loaded maps
        bool briefingUp = false; // a briefing holds the screen (a map script's death screen)
        bool menuUp = false;     // a menu, a dialog or a fade holds it
        std::uint64_t nowMs = 0;
    };
    enum class Step { None, Died, ShowDeathScreen };

    // What this frame calls for. Died comes once per death; ShowDeathScreen
    // once after it, when the fall was shown long enough and nothing else
    // (a map script's own death screen) took the screen meanwhile. A new
    // map, a player alive again or a game that is no solo one starts over.
    Step step(const Frame& frame);

    // A death whose death screen is up or due: the choice that follows is
    // the death's.
    bool deathPending() const { return died_; }
    bool screenShown() const { return shown_; }

private:
    bool died_ = false;
    bool shown_ = false;
    std::uint32_t map_ = 0;
    std::uint64_t diedAt_ = 0;
};

// Once a game frame: logs the death, then starts the death screen.
void soloDeathStep(LiveGame& game);
// Logs what the player chose after a death, on the death screen's load menu
// or the quit menu ("loads AUTOSAVE", "quits"); nothing while he lives.
void soloDeathChoice(LiveGame& game, const std::string& choice);

} // namespace qorsdl

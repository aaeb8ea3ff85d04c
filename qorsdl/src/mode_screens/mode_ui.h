#pragma once

// A mode screen: what a special game mode shows over the game on the client.
// It sits over the client's object of its mode (which takes the mode's
// messages from the host), draws over the game, takes input and answers the
// application's few questions. The application calls each operation at a
// fixed point of its frame and event routing, on every live screen in the
// table's order; for the answering operations it stops at the first screen
// that answers.

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::modes {
class ClientMode;
}
namespace qor::lobby {
struct FoundGame;
}

namespace qorsdl {

class ModeScreenLink;

// What the three HUD draws are given each frame.
struct HudFrame {
    int width = 0, height = 0; // the output in pixels
    float scale = 1;           // the HUD scale of that size
    float mouseX = 0, mouseY = 0;
    std::uint64_t ticks = 0; // SDL ms when the frame was built
    // For the HUD and the screen: whether the HUD is on; always for the
    // tooltip.
    bool shown = true;
};

// A mode's words for the game-over screen.
struct GameOverText {
    std::string title;
    // "{continue}" and "{quit}" name the screen's two buttons by their labels.
    std::string text;
    bool keepDetail = false;
    // The mode shows its own end now: the game-over screen stays closed.
    bool hidden = false;
};

class ModeUi {
public:
    virtual ~ModeUi() = default;

    // The mode object of the session (null: none, or no session).
    virtual void bind(qor::modes::ClientMode* mode) = 0;
    // True consumes the event.
    virtual bool handleEvent(ModeScreenLink&, const SDL_Event&, int /*width*/, int /*height*/, float /*hudScale*/) {
        return false;
    }
    virtual bool mouseReleased(ModeScreenLink&, const SDL_Event&) { return false; }
    virtual void focusLost(ModeScreenLink&) {}
    virtual void update(ModeScreenLink&) {}
    virtual void drawOverWorld(ModeScreenLink&, SDL_Renderer*) {}
    virtual void drawOverlay(ModeScreenLink&, SDL_Renderer*) {}
    virtual void drawHud(ModeScreenLink&, SDL_Renderer*, const HudFrame&) {}
    virtual void drawScreen(ModeScreenLink&, SDL_Renderer*, const HudFrame&) {}
    virtual void drawTooltip(ModeScreenLink&, SDL_Renderer*, const HudFrame&) {}
    // Whether the pointer (game-screen pixels) is over an active element.
    virtual bool hover(ModeScreenLink&, float /*x*/, float /*y*/) { return false; }
    virtual void tick(ModeScreenLink&) {}
    // An explanation of a failed join, given the client's code and the
    // browser's selected row (may be null).
    virtual std::optional<std::string> joinFailure(std::uint8_t /*code*/, const qor::lobby::FoundGame* /*row*/) {
        return std::nullopt;
    }
    virtual std::optional<GameOverText> gameOverText() { return std::nullopt; }
    // How far down from the output's top the screen's own lines reach this
    // frame (0: none), so that what the application draws at the top
    // centre, the kill feed, goes below them.
    virtual float topTaken(ModeScreenLink&, const HudFrame&) { return 0; }
    // True when this screen ran the test scene of the switch.
    virtual bool fake(ModeScreenLink&, std::string_view /*switchWord*/) { return false; }
};

} // namespace qorsdl

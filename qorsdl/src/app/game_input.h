#pragma once

// The game's input on the front end: keys held over the stock settings'
// bindings, the named actions a completed chord runs, and the continuous
// input (movement, facing, action, cursor) polled once a frame.

#include "qorsdl/src/app/spell_bars.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

struct FrontMenus;
struct LiveGame;
struct Process;

// What the game's controls ask of the program beyond the live game: the
// host's settings window (made on first use over the program's settings
// and the hosted game's bots and rules), the rank screen's next page (which
// tells a game of the online lobby by the menus' login), and the program's
// settings written (the gamma changed). Asked twice in one press, a window
// stays as it was.
struct GameRequests {
    bool serverMenu = false;
    bool rankPage = false;
    bool saveSettings = false;
};

// Runs the names of one key press; true when the list was taken.
bool runActions(LiveGame& game, const std::vector<std::string>& names, GameRequests& asked);
// ToggleQuitMenu: closes the top layer over the game, or opens (or closes)
// the quit menu; without one, leaves the game.
void escapeLayer(LiveGame& game);
// Runs one named action; false for a name that is none of the game's.
bool runAction(LiveGame& game, std::string_view name, GameRequests& asked);
// Carries out what the controls asked of the program.
void runGameRequests(LiveGame& game, FrontMenus& front, const GameRequests& asked);
// Once a frame with a live client: movement, facing, action and cursor.
void updateGameInput(LiveGame& game);

// Uses a carried potion of the HUD's slot: 0 health, 1 mana, 2 cure poison.
void quickPotion(LiveGame& game, int kind);
// The facing towards the pointer.
std::uint8_t pointerDirection(const LiveGame& game);

// Asks the host to pick up an object, unless it is no gold and no inventory
// cell can take one more of its type (sound 925 and "pickup.c:CarryingTooMuch").
void tryPickUp(LiveGame& game, std::uint16_t id);
// Once a frame in a live game: which pointer picture shows (0 plain, 14 the
// movement arrow, 2 and 15 pick up, 16 out of reach, 4 talk, 3 trade, 13 use,
// 5 targeting) and what the pointer would act on.
void choosePointer(LiveGame& game, bool inGame);
// Draws the pointer picture of a kind at the mouse.
// How the game's move arrow shows: the running arrow while the player runs
// (its state 6), red over a hostile hovered thing and light blue over any
// other (no tint without one).
struct PointerLook {
    bool running = false;
    std::optional<bool> hostile;
};
PointerLook gamePointerLook(const LiveGame& game);
void drawPointer(Process& process, int kind, float scale, const PointerLook& look = {});
// The pointer buttons of a live game, before the key bindings see them: the
// live windows first, then pick up, use, trade, talk or the buttons' bindings.
// True when taken (every button event of a live game is).
bool gamePointerEvent(LiveGame& game, const SDL_Event& event, GameRequests& asked);

// The game's share of an SDL event (keys, buttons, wheel): runs the controls
// the live bindings fired for it, and notes what they ask of the program;
// true when taken (a key press only when it fired a control).
bool gameInputEvent(LiveGame& game, const SDL_Event& event, const std::vector<std::string>& fired, GameRequests& asked);
// A key press of a live game that no control took: the arrows and WASD move
// the camera, Space asks to come back into play, Escape leaves the game.
void unboundGameKey(LiveGame& game, const SDL_Event& event);
// The window lost the focus: the held keys, a spell armed or dragged on the
// bar and an entry held from the book are let go.
void gameFocusLost(LiveGame& game);

} // namespace qorsdl

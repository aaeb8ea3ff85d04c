#pragma once

// The game's input on the front end: keys held over the stock settings'
// bindings, the named actions a completed chord runs, and the continuous
// input (movement, facing, action, cursor) polled once a frame.

#include "qor/config/config.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

class App;

// The key code a binding stores for an SDL key (0 for a key with none).
std::int32_t keyCodeOf(SDL_Scancode scancode);
// The key code of a mouse button (left, middle, right; 0 for others).
std::int32_t mouseButtonCode(std::uint8_t button);
inline constexpr std::int32_t kWheelUp = 0x10003, kWheelDown = 0x10004;

// The keys held now, over the settings' bindings.
class HeldKeys {
public:
    // The key goes down: the controls of every binding the press completes
    // (each of its keys held, this one among them), in binding order.
    std::vector<std::string> press(const qor::config::Config& config, std::int32_t code);
    void release(std::int32_t code) { keys_.erase(code); }
    void clear() { keys_.clear(); }
    bool held(std::int32_t code) const { return keys_.contains(code); }
    // Whether some binding of the control has all its keys held.
    bool controlHeld(const qor::config::Config& config, std::string_view control) const;

private:
    std::set<std::int32_t> keys_;
};

// The facing from one point to another, 0..255 (256 steps a turn, 0 east,
// 64 south on the screen).
std::uint8_t directionTo(float dx, float dy);

// Runs the names of one key press; true when the list was taken.
bool runActions(App& app, const std::vector<std::string>& names);
// Runs one named action; false for a name that is none of the game's.
bool runAction(App& app, std::string_view name);
// Once a frame with a live client: movement, facing, action and cursor.
void updateGameInput(App& app);
// The facing towards the pointer.
std::uint8_t pointerDirection(const App& app);

// The game's share of an SDL event (keys, buttons, wheel); true when taken.
bool gameInputEvent(App& app, const SDL_Event& event);

} // namespace qorsdl

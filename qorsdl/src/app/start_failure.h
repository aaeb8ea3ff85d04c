#pragma once

// A start that cannot go on tells the player why, as a message box over the
// window; a screenshot run, which nobody watches, logs the box's text
// instead, and so does the dedicated program, which has no window.

#include "qorsdl/src/host/host_settings.h"

#include <SDL3/SDL.h>

#include <functional>
#include <string>

namespace qorsdl {

struct Process;

// The system's box draws each line whole, so a long one runs past the
// screen: the text goes to it broken at spaces into lines of at most
// kBoxColumns characters (a longer word stays whole), its own breaks kept.
inline constexpr float kBoxColumns = 90;
std::string boxLines(const std::string& text);

// What shows a box; SDL's simple message box unless replaced (tests).
using MessageBoxShower = std::function<void(const std::string& title, const std::string& text, SDL_Window* parent)>;
MessageBoxShower& messageBoxShower();

// Shows the box, or logs "message box (not shown in a screenshot run): "
// ("(no window)" when dedicated) with the title and the text on one line.
void showFailureBox(const Process& process, const std::string& title, const std::string& text);

// The text of the box when the game's data failed to load: the error, the
// folder and a hint. A folder the player named (whereFrom "--game-dir" or
// "QOR_DATA") was not looked for, so the hint says what is wrong with it:
// that it doesn't exist, or that it holds no game that loads.
std::string loadingFailureText(const std::string& error, const std::string& folder, const std::string& whereFrom);

// Before a box over the program's window: SIGTERM and SIGINT end the
// program at once again, as they do before the video starts (SDL's own
// handlers only queue a quit, which nobody reads while the box waits).
void readyForLateBox();

// The box of a game that could not be hosted: its map (or its mode), and the
// error.
std::string hostFailureText(const HostSettings& settings, const std::string& error);

} // namespace qorsdl

#pragma once

// A start that cannot go on tells the player why, as a message box over the
// window; a screenshot run, which nobody watches, logs the box's text
// instead, and so does the dedicated program, which has no window.

#include <SDL3/SDL.h>

#include <functional>
#include <string>

namespace qorsdl {

class App;

// What shows a box; SDL's simple message box unless replaced (tests).
using MessageBoxShower = std::function<void(const std::string& title, const std::string& text, SDL_Window* parent)>;
MessageBoxShower& messageBoxShower();

// Shows the box, or logs "message box (not shown in a screenshot run): "
// ("(no window)" when dedicated) with the title and the text on one line.
void showFailureBox(const App& app, const std::string& title, const std::string& text);

// The box of a game that could not be hosted: its map, and the error.
std::string hostFailureText(bool solo, const std::string& map, const std::string& error);

} // namespace qorsdl

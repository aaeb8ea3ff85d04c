#pragma once

// The reactions and looks of the controls, shared by the routing and the
// drawing of a window set. Internal to the toolkit.

#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/gui/window.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <string_view>

namespace qorsdl::gui {

class WindowSet;

// The grey palette of greyed windows.
inline constexpr std::uint32_t kGrey = 0x3C4246;
inline constexpr std::uint32_t kGreyText = 0x606A70;

// What every look shares: position, size and the colours by state.
struct Look {
    explicit Look(const Window& window);

    int sx = 0, sy = 0, w = 0, h = 0;
    bool greyed = false;
    std::uint32_t textColour = 0;  // T
    std::uint32_t frameColour = 0; // F
    int imageX = 0, imageY = 0;
    int lineHeight = 10; // L
};

void pressReaction(WindowSet& set, Window& window, int px, int py);
void releaseReaction(WindowSet& set, Window& pressed, Window* hit, int px, int py);

void listBoxRelease(Window& list, Window* hit, int py);
// A list row's height before a draw has measured it: the font's line
// height, raised to the row height the window file gives.
std::int64_t listRowHeight(const Window& list);
void drawListBox(WindowSet& set, Window& list, Painter& painter);

// Keys and typed text of the focused window. Ctrl+A selects the whole
// text: what is typed next replaces it, and Backspace or Delete clears it.
bool entryFieldKey(Window& field, SDL_Keycode key, bool repeat, SDL_Keymod mod = SDL_KMOD_NONE);
void entryFieldText(Window& field, std::string_view utf8);
// Replaces the field's text: UTF-8 cut to its maximum length in UTF-16
// units, never inside a character.
void setEntryText(Window& field, std::string_view utf8);
void drawEntryField(WindowSet& set, Window& field, Painter& painter);

} // namespace qorsdl::gui

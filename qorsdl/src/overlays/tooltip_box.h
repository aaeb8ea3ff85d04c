#pragma once

// The tooltip's rest clock and its box: a text shows beside the pointer once
// the pointer has stayed (nearly) still for ten 33 ms steps, in a dark box
// kept on the screen.

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

class Font;

struct RestClock {
    std::uint64_t stepAt = 0; // ms of the last step; 0 before the first
    float x = 0, y = 0;       // the pointer at that step, pixels
    std::int32_t still = 0;   // steps in a row the pointer stayed still
};

// The game's box is laid out in HUD units, the menus' in their own.
enum class TooltipStyle { Game, Menus };

// Pixels per unit of a style at an output size.
float tooltipScale(TooltipStyle style, int width, int height);
// Steps the clock to `now` with the pointer at (x, y) pixels: one step per
// whole 33 ms, a move of 2 units or more restarting the count. After more
// than a second without a call the clock starts again from now and keeps its
// count.
void stepRestClock(RestClock& clock, std::uint64_t now, float x, float y, float scale);
// Whether the pointer has rested long enough for a tooltip.
inline bool rested(const RestClock& clock) {
    return clock.still > 9;
}

// How far above the pointer the game's box sits, by cursor kind, so that it
// clears the cursor's own label.
float cursorOffset(int cursorKind);

// The box in units: its corner, its size and its lines.
struct TooltipBox {
    float x = 0, y = 0, width = 0, height = 0;
    float widest = 0;
    std::vector<std::string> lines;
};
// The text's lines at each "\n" (a trailing one gives an empty last line).
std::vector<std::string> tooltipLines(std::string_view text);
// Places a box of lines whose widest is `widest` units for a pointer at
// (x, y) units on an output of width x height units; `zoom` is the camera's.
TooltipBox placeTooltip(std::vector<std::string> lines, float widest, float x, float y, float width, float height,
                        TooltipStyle style, float zoom, int cursorKind);
// The font size of the tooltip's lines at a scale.
int tooltipFontSize(Font& font, float scale);
// Lays out and draws `text` for the pointer at (x, y) pixels; nothing for an
// empty text or a pointer that has not rested.
void drawTooltipText(SDL_Renderer* renderer, Font& font, std::string_view text, const RestClock& clock, float x,
                     float y, int width, int height, TooltipStyle style, float zoom, int cursorKind);

} // namespace qorsdl

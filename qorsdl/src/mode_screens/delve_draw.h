#pragma once

// What the Delving screens' three panels draw with: their palette, their
// text sizes at a HUD scale, rectangles and discs on the renderer, and texts
// cut to a width by whole UTF-8 characters.

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qorsdl {

class Font;

namespace delveui {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

inline constexpr Rgba kLight{235, 235, 235, 255};
inline constexpr Rgba kGrey{150, 150, 150, 255};
inline constexpr Rgba kGold{255, 200, 60, 255};
inline constexpr Rgba kEmber{255, 140, 50, 255};
inline constexpr Rgba kSand{200, 190, 160, 255};
inline constexpr Rgba kParchment{230, 215, 160, 255};
inline constexpr Rgba kBrightGold{255, 215, 90, 255};

// The font's colour: red in the low byte, alpha in the high.
constexpr std::uint32_t packed(Rgba c) {
    return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16 | std::uint32_t{c.a} << 24;
}

// The panels' three text sizes at a HUD scale and their line heights.
struct TextSizes {
    int normal = 8, large = 9, small = 7;
    float lineHeight = 0, largeLineHeight = 0, smallLineHeight = 0;
};
TextSizes textSizes(Font& font, float scale);
// The small labels' size for a normal size.
int smallSize(int normal);

void fillRect(SDL_Renderer* renderer, float x, float y, float w, float h, Rgba colour);
void outlineRect(SDL_Renderer* renderer, float x, float y, float w, float h, Rgba colour);
// A fan of 24 triangles; nothing for a radius that is not positive.
void fillDisc(SDL_Renderer* renderer, float cx, float cy, float radius, Rgba colour);

// Inside means left and top inclusive, right and bottom exclusive.
bool inside(const SDL_FRect& r, float x, float y);

// The number of UTF-8 characters (a stray byte counts as one).
std::size_t characterCount(std::string_view text);
// The longest front of the text, by whole characters and never less than
// one character, whose width is at most the limit. The width of a front
// only grows with its length, so the cut is found by halving.
std::string cutToWidth(std::string_view text, float limit, const std::function<float(std::string_view)>& width);

} // namespace delveui
} // namespace qorsdl

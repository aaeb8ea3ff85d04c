#pragma once

// The campfire's and the altar's choices: a centred window of spell buttons
// or blessing cards over the game while the bound client holds an offer. A
// left click on one is the choice, which the screen hands to the client;
// there is no other way out of them. The windows are pure functions of the
// output, the scale, the line height, the header's width and the offer, so
// that drawing and hit tests agree.

#include "qorsdl/src/mode_screens/delve_draw.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

class Font;
struct Sprite;

namespace delveui {

inline constexpr std::string_view kCampfireTitle = "The campfire's warmth";
inline constexpr std::string_view kCampfireHeader = "Strengthen one spell, free: once at this fire";
inline constexpr std::string_view kAltarTitle = "The altar's blessing";
inline constexpr std::string_view kAltarHeader = "Take one blessing for the rest of the delve";

struct ChoiceWindow {
    SDL_FRect window{};
    std::vector<SDL_FRect> items; // buttons or cards, in offer order
};
// Nine buttons a column, columns left to right.
ChoiceWindow campfireWindow(int w, int h, float s, float lineHeight, float headerWidth, std::size_t offers);
ChoiceWindow altarWindow(int w, int h, float s, float lineHeight, float headerWidth, std::size_t offers);

// The words split at every space and gathered into lines no wider than the
// limit; a word wider than the limit keeps a line of its own.
std::vector<std::string> wrapWords(std::string_view text, float limit,
                                   const std::function<float(std::string_view)>& width);
// A campfire button's two texts: the spell's name (its number when it has
// none), cut to leave the levels text room, and the levels text.
struct SpellButtonText {
    std::string name;
    std::string levels;
};
SpellButtonText spellButtonText(std::string name, std::uint8_t spell, std::uint8_t level, float nameLeft,
                                float buttonRight, const std::function<float(std::string_view)>& width, float s);

// A blessing's words; "?" and no description for an unknown one.
std::string blessingName(std::uint8_t blessing);
std::string blessingText(std::uint8_t blessing);

} // namespace delveui

// What a choice panel's event did.
struct ChoiceResult {
    bool consumed = false;
    std::optional<std::uint8_t> chosen;
};

class CampfirePanel {
public:
    Font* font = nullptr;
    std::function<std::string(std::uint8_t)> spellName;
    std::function<Sprite*(std::uint8_t)> spellIcon;

    // Offers: the spell in the low byte, its level now in the high.
    void draw(SDL_Renderer* renderer, std::span<const std::uint16_t> offers, int w, int h, float s, float mouseX,
              float mouseY);
    ChoiceResult handleEvent(const SDL_Event& event, std::span<const std::uint16_t> offers, int w, int h, float s);

private:
    delveui::ChoiceWindow window(std::size_t offers, int w, int h, float s);
};

class AltarPanel {
public:
    Font* font = nullptr;

    // Offers: the blessing in the low byte, how often it is held in the high.
    void draw(SDL_Renderer* renderer, std::span<const std::uint16_t> offers, int w, int h, float s, float mouseX,
              float mouseY);
    ChoiceResult handleEvent(const SDL_Event& event, std::span<const std::uint16_t> offers, int w, int h, float s);

private:
    delveui::ChoiceWindow window(std::size_t offers, int w, int h, float s);
};

} // namespace qorsdl

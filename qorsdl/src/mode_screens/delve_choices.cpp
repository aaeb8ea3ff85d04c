#include "qorsdl/src/mode_screens/delve_choices.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite.h"

#include "modes/delve_data/delve_data.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace delveui {

ChoiceWindow campfireWindow(int w, int h, float s, float lh, float headerWidth, std::size_t n) {
    ChoiceWindow out;
    const std::size_t columns = n < 10 ? 1 : (n + 8) / 9;
    const float width = std::max(headerWidth + 24 * s, static_cast<float>(columns) * 230 * s + 24 * s);
    const float height = static_cast<float>(std::min<std::size_t>(n, 9)) * 34 * s + 2.6f * lh + 24 * s;
    const float x = std::floor((static_cast<float>(w) - width) / 2);
    const float y = std::floor((static_cast<float>(h) - height) / 2 - 40 * s);
    out.window = {x, y, width, height};
    out.items.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.items.push_back({x + 12 * s + static_cast<float>(i / 9) * 230 * s,
                             y + 12 * s + 2.6f * lh + static_cast<float>(i % 9) * 34 * s, 224 * s, 31 * s});
    return out;
}

ChoiceWindow altarWindow(int w, int h, float s, float lh, float headerWidth, std::size_t n) {
    ChoiceWindow out;
    if (n == 0)
        return out;
    const float count = static_cast<float>(n);
    const float cards = (count - 1) * 10 * s + count * 170 * s;
    const float width = std::max(headerWidth + 24 * s, 24 * s + cards);
    const float height = 2.6f * lh + 86 * s + 24 * s;
    const float x = std::floor((static_cast<float>(w) - width) / 2);
    const float y = std::floor((static_cast<float>(h) - height) / 2 - 40 * s);
    out.window = {x, y, width, height};
    out.items.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.items.push_back(
            {x + (width - cards) / 2 + static_cast<float>(i) * 180 * s, y + 12 * s + 2.6f * lh, 170 * s, 86 * s});
    return out;
}

std::vector<std::string> wrapWords(std::string_view text, float limit,
                                   const std::function<float(std::string_view)>& width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        if (line.empty()) {
            line = word;
        } else {
            std::string longer = line + " ";
            longer += word;
            if (width(longer) > limit) {
                lines.push_back(std::move(line));
                line = word;
            } else {
                line = std::move(longer);
            }
        }
        start = end + 1;
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

SpellButtonText spellButtonText(std::string name, std::uint8_t spell, std::uint8_t level, float nameLeft,
                                float buttonRight, const std::function<float(std::string_view)>& width, float s) {
    SpellButtonText out;
    if (name.empty())
        name = fmt::format("Spell {}", spell);
    out.levels = fmt::format("{} > {}", level, level + 1);
    const float limit = buttonRight - width(out.levels) - 10 * s - nameLeft;
    out.name = cutToWidth(name, limit, width);
    return out;
}

std::string blessingName(std::uint8_t blessing) {
    // The Delving data loads on first use; without it every blessing is
    // unknown.
    try {
        return std::string(qor::client::delveBlessingName(blessing));
    } catch (const std::exception&) {
        return "?";
    }
}

std::string blessingText(std::uint8_t blessing) {
    try {
        return std::string(qor::client::delveBlessingText(blessing));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace delveui

using namespace delveui;

namespace {

ChoiceResult choiceAt(const SDL_Event& event, std::span<const std::uint16_t> offers, const ChoiceWindow& window) {
    ChoiceResult out;
    const float x = event.button.x, y = event.button.y;
    if (!inside(window.window, x, y))
        return out;
    out.consumed = true;
    for (std::size_t i = 0; i < window.items.size() && i < offers.size(); ++i)
        if (inside(window.items[i], x, y)) {
            out.chosen = static_cast<std::uint8_t>(offers[i] & 0xFF);
            break;
        }
    return out;
}

bool leftPress(const SDL_Event& event) {
    return event.type == SDL_EVENT_MOUSE_BUTTON_DOWN && event.button.button == SDL_BUTTON_LEFT;
}

constexpr Rgba kHeaderGrey{160, 160, 160, 255};
constexpr Rgba kAltarGrey{170, 170, 170, 255};

// A choice window's frame: its panel, its edge, the title and the header
// line under it. The campfire and the altar differ only in their colours.
struct FrameLook {
    Rgba fill, edge, title, header;
};

void drawChoiceFrame(SDL_Renderer* renderer, Font& font, const TextSizes& t, const SDL_FRect& r, float s,
                     const FrameLook& look, std::string_view title, std::string_view header) {
    fillRect(renderer, r.x, r.y, r.w, r.h, look.fill);
    outlineRect(renderer, r.x, r.y, r.w, r.h, look.edge);
    font.draw(title, t.normal, packed(look.title), r.x + 12 * s, r.y + 12 * s);
    font.draw(header, t.normal, packed(look.header), r.x + 12 * s, r.y + 12 * s + 1.1f * t.lineHeight);
}

} // namespace

ChoiceWindow CampfirePanel::window(std::size_t offers, int w, int h, float s) {
    const int size = font->sizeForHeight(8, 11, s);
    return campfireWindow(w, h, s, font->lineHeight(size), font->measure(kCampfireHeader, size), offers);
}

void CampfirePanel::draw(SDL_Renderer* renderer, std::span<const std::uint16_t> offers, int w, int h, float s,
                         float mouseX, float mouseY) {
    if (offers.empty() || !font)
        return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const TextSizes t = textSizes(*font, s);
    const float lh = t.lineHeight;
    const ChoiceWindow win = window(offers.size(), w, h, s);
    const SDL_FRect& r = win.window;
    drawChoiceFrame(renderer, *font, t, r, s, {{18, 10, 4, 225}, {150, 90, 40, 255}, kEmber, kHeaderGrey},
                    kCampfireTitle, kCampfireHeader);
    const auto width = [&](std::string_view text) { return font->measure(text, t.normal); };
    for (std::size_t i = 0; i < win.items.size(); ++i) {
        const SDL_FRect& b = win.items[i];
        const bool lit = inside(b, mouseX, mouseY);
        fillRect(renderer, b.x, b.y, b.w, b.h, lit ? Rgba{70, 40, 16, 235} : Rgba{34, 22, 10, 235});
        outlineRect(renderer, b.x, b.y, b.w, b.h, lit ? kGold : Rgba{80, 55, 30, 255});
        const auto spell = static_cast<std::uint8_t>(offers[i] & 0xFF);
        const auto level = static_cast<std::uint8_t>(offers[i] >> 8);
        float tx = b.x + 3 * s;
        Sprite* icon = spellIcon ? spellIcon(spell) : nullptr;
        if (icon && icon->texture) {
            const float side = 27 * s;
            const SDL_FRect into{tx, b.y + (31 * s - side) / 2, side, side};
            drawSprite(renderer, icon, nullptr, &into);
            tx += side + 6 * s;
        }
        const SpellButtonText text =
            spellButtonText(spellName ? spellName(spell) : std::string(), spell, level, tx, b.x + 224 * s, width, s);
        const float top = b.y + (31 * s - lh) / 2;
        font->draw(text.name, t.normal, packed(lit ? kGold : kLight), tx, top);
        font->draw(text.levels, t.normal, packed(lit ? kGold : kEmber), b.x + 224 * s - width(text.levels) - 5 * s,
                   top);
    }
}

ChoiceResult CampfirePanel::handleEvent(const SDL_Event& event, std::span<const std::uint16_t> offers, int w, int h,
                                        float s) {
    if (offers.empty() || !font || !leftPress(event))
        return {};
    return choiceAt(event, offers, window(offers.size(), w, h, s));
}

ChoiceWindow AltarPanel::window(std::size_t offers, int w, int h, float s) {
    const int size = font->sizeForHeight(8, 11, s);
    return altarWindow(w, h, s, font->lineHeight(size), font->measure(kAltarHeader, size), offers);
}

void AltarPanel::draw(SDL_Renderer* renderer, std::span<const std::uint16_t> offers, int w, int h, float s,
                      float mouseX, float mouseY) {
    if (offers.empty() || !font)
        return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const TextSizes t = textSizes(*font, s);
    const float lh = t.lineHeight;
    const ChoiceWindow win = window(offers.size(), w, h, s);
    const SDL_FRect& r = win.window;
    drawChoiceFrame(renderer, *font, t, r, s, {{10, 10, 20, 225}, {170, 150, 90, 255}, kParchment, kAltarGrey},
                    kAltarTitle, kAltarHeader);
    const auto width = [&](std::string_view text) { return font->measure(text, t.normal); };
    for (std::size_t i = 0; i < win.items.size(); ++i) {
        const SDL_FRect& c = win.items[i];
        const bool lit = inside(c, mouseX, mouseY);
        fillRect(renderer, c.x, c.y, c.w, c.h, lit ? Rgba{60, 52, 30, 240} : Rgba{28, 26, 40, 240});
        outlineRect(renderer, c.x, c.y, c.w, c.h, lit ? kBrightGold : Rgba{110, 100, 70, 255});
        const auto blessing = static_cast<std::uint8_t>(offers[i] & 0xFF);
        const auto held = static_cast<std::uint8_t>(offers[i] >> 8);
        const std::string name = blessingName(blessing);
        font->draw(name, t.large, packed(lit ? kBrightGold : kParchment),
                   c.x + (c.w - font->measure(name, t.large)) / 2, c.y + 8 * s);
        const std::vector<std::string> lines = wrapWords(blessingText(blessing), c.w - 14 * s, width);
        float top = c.y + 8 * s + t.largeLineHeight + 6 * s;
        for (const std::string& line : lines) {
            font->draw(line, t.normal, packed(kLight), c.x + (c.w - width(line)) / 2, top);
            top += lh;
        }
        if (held != 0) {
            const std::string have = fmt::format("You have it: {}", held);
            font->draw(have, t.normal, packed(kAltarGrey), c.x + (c.w - width(have)) / 2, c.y + 86 * s - lh - 6 * s);
        }
    }
}

ChoiceResult AltarPanel::handleEvent(const SDL_Event& event, std::span<const std::uint16_t> offers, int w, int h,
                                     float s) {
    if (offers.empty() || !font || !leftPress(event))
        return {};
    return choiceAt(event, offers, window(offers.size(), w, h, s));
}

} // namespace qorsdl

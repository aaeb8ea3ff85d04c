#include "qorsdl/src/gui/chat_lines.h"

#include "qorsdl/src/draw/font.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kLightGrey = 0xFFD4D4D4;

} // namespace

void ChatLines::add(std::string text, std::int32_t now) {
    if (text.empty())
        return;
    newest = (newest + 1) % 3;
    Line& line = lines[static_cast<std::size_t>(newest)];
    line.text = std::move(text);
    line.expiry = (covered ? std::min(now, coveredAt) : now) + kLifetime;
}

void ChatLines::setCovered(bool cover, std::int32_t now) {
    if (cover == covered)
        return;
    covered = cover;
    if (cover) {
        coveredAt = now;
        return;
    }
    const std::int32_t held = std::max(0, now - coveredAt);
    for (Line& line : lines)
        if (line.expiry >= coveredAt)
            line.expiry += held;
}

void ChatLines::clear() {
    for (Line& line : lines)
        line = Line{};
    newest = 0;
    covered = false;
    coveredAt = 0;
}

void ChatLines::draw(SDL_Renderer* renderer, Font* font, int width, const SDL_FRect& view, std::int32_t now,
                     float scale) const {
    // A font whose lines have no height cannot be sized: it counts as none.
    if (!renderer || !font || !(font->lineHeight(100) > 0))
        return;
    const int size = font->sizeForHeight(6, 10, scale);
    const int lineHeight = static_cast<int>(std::lround(font->lineHeight(size)));
    int y = static_cast<int>(view.h) * 3 / 4 + static_cast<int>(view.y) - static_cast<int>(std::lround(15 * scale));
    const int d = std::max(static_cast<int>(std::lround(scale)), 1);
    const std::int32_t shownAt = covered ? std::min(now, coveredAt) : now;
    for (int n = 0; n < 3; ++n) {
        const Line& line = lines[static_cast<std::size_t>((newest - n + 3) % 3)];
        if (line.expiry < shownAt)
            break;
        const int x = static_cast<int>((static_cast<float>(width) - font->measure(line.text, size)) / 2);
        const float fx = static_cast<float>(x), fy = static_cast<float>(y), fd = static_cast<float>(d);
        font->draw(line.text, size, kBlack, fx - fd, fy - fd);
        font->draw(line.text, size, kBlack, fx + fd, fy - fd);
        font->draw(line.text, size, kBlack, fx - fd, fy + fd);
        font->draw(line.text, size, kBlack, fx + fd, fy + fd);
        font->draw(line.text, size, n == 0 ? kWhite : kLightGrey, fx, fy);
        y -= static_cast<int>(std::lround(4 * scale)) + lineHeight;
    }
}

} // namespace qorsdl

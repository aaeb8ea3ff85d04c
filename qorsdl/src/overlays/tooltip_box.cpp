#include "qorsdl/src/overlays/tooltip_box.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/ingame/hud_space.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

float tooltipScale(TooltipStyle style, int width, int height) {
    if (style == TooltipStyle::Game)
        return hudScale(width, height);
    const float s = std::min(static_cast<float>(height) / 480.0f, static_cast<float>(width) / 640.0f);
    return s > 0 ? s : 1.0f;
}

void stepRestClock(RestClock& clock, std::uint64_t now, float x, float y, float scale) {
    if (clock.stepAt == 0 || now < clock.stepAt || now - clock.stepAt > 1000) {
        clock.stepAt = now;
        return;
    }
    const float s = scale > 0 ? scale : 1.0f;
    while (now - clock.stepAt > 32) {
        clock.stepAt += 33;
        const float dx = (x - clock.x) / s, dy = (y - clock.y) / s;
        clock.x = x;
        clock.y = y;
        // A NaN distance counts as a move.
        clock.still = dx * dx + dy * dy < 4 ? clock.still + 1 : 0;
    }
}

float cursorOffset(int kind) {
    switch (kind) {
        case 2:
        case 13:
        case 15:
            return -20;
        case 8:
            return 24;
        case 16:
            return -10;
        default:
            return 14;
    }
}

std::vector<std::string> tooltipLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

TooltipBox placeTooltip(std::vector<std::string> lines, float widest, float x, float y, float width, float height,
                        TooltipStyle style, float zoom, int cursorKind) {
    TooltipBox box;
    box.widest = widest;
    box.width = widest + 4;
    box.height = 10.0f * static_cast<float>(lines.size()) + 4;
    box.lines = std::move(lines);
    if (style == TooltipStyle::Game) {
        box.x = x;
        box.y = y - std::max(1.0f, zoom) * cursorOffset(cursorKind);
    } else {
        box.x = x + 12;
        box.y = y + 20;
    }
    if (box.x + 4 + widest >= width)
        box.x -= widest;
    box.x = std::max(box.x, 0.0f);
    if (!(box.y + box.height < height))
        box.y = height - box.height;
    else
        box.y = std::max(box.y, 0.0f);
    return box;
}

int tooltipFontSize(Font& font, float scale) {
    return font.sizeForHeight(6, 10, scale);
}

void drawTooltipText(SDL_Renderer* renderer, Font& font, std::string_view text, const RestClock& clock, float x,
                     float y, int width, int height, TooltipStyle style, float zoom, int cursorKind) {
    if (text.empty() || !rested(clock) || !renderer)
        return;
    const float s = tooltipScale(style, width, height);
    const int size = tooltipFontSize(font, s);
    auto lines = tooltipLines(text);
    float widest = 0;
    for (const auto& line : lines)
        widest = std::max(widest, font.measure(line, size) / s);
    const TooltipBox box =
        placeTooltip(std::move(lines), widest, x / s, y / s, static_cast<float>(width) / s,
                     static_cast<float>(height) / s, style, std::isfinite(zoom) ? zoom : 1.0f, cursorKind);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, style == TooltipStyle::Game ? 128 : 216);
    const SDL_FRect r{box.x * s, box.y * s, box.width * s, box.height * s};
    SDL_RenderFillRect(renderer, &r);
    for (std::size_t i = 0; i < box.lines.size(); ++i)
        font.draw(box.lines[i], size, 0xFF00FFFFu, (box.x + 2) * s, (box.y + 2 + 10.0f * static_cast<float>(i)) * s);
    SDL_SetRenderDrawBlendMode(renderer, mode);
}

} // namespace qorsdl

#include "qorsdl/src/mode_screens/delve_draw.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/utf8_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qorsdl::delveui {

int smallSize(int normal) {
    return std::max(7, static_cast<int>(std::lround(static_cast<float>(normal) * 0.8f)));
}

TextSizes textSizes(Font& font, float scale) {
    TextSizes t;
    t.normal = font.sizeForHeight(8, 11, scale);
    t.large = font.sizeForHeight(9, 14, scale);
    t.small = smallSize(t.normal);
    t.lineHeight = font.lineHeight(t.normal);
    t.largeLineHeight = font.lineHeight(t.large);
    t.smallLineHeight = font.lineHeight(t.small);
    return t;
}

void fillRect(SDL_Renderer* renderer, float x, float y, float w, float h, Rgba c) {
    const SDL_FRect r{x, y, w, h};
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer, &r);
}

void outlineRect(SDL_Renderer* renderer, float x, float y, float w, float h, Rgba c) {
    const SDL_FRect r{x, y, w, h};
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderRect(renderer, &r);
}

void fillDisc(SDL_Renderer* renderer, float cx, float cy, float radius, Rgba c) {
    if (!(radius > 0))
        return;
    constexpr int kSlices = 24;
    const SDL_FColor colour{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    std::array<SDL_Vertex, kSlices + 1> vertices{};
    vertices[0] = {{cx, cy}, colour, {0, 0}};
    for (int i = 0; i < kSlices; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSlices;
        vertices[static_cast<std::size_t>(i) + 1] = {
            {cx + radius * std::cos(a), cy + radius * std::sin(a)}, colour, {0, 0}};
    }
    std::array<int, kSlices * 3> indices{};
    for (int i = 0; i < kSlices; ++i) {
        indices[static_cast<std::size_t>(i) * 3] = 0;
        indices[static_cast<std::size_t>(i) * 3 + 1] = 1 + i;
        indices[static_cast<std::size_t>(i) * 3 + 2] = 1 + (i + 1) % kSlices;
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

bool inside(const SDL_FRect& r, float x, float y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

std::size_t characterCount(std::string_view text) {
    return Utf8Text(text).codePoints.size();
}

std::string cutToWidth(std::string_view text, float limit, const std::function<float(std::string_view)>& width) {
    const Utf8Text decoded(text);
    const std::size_t n = decoded.codePoints.size();
    if (n <= 1 || width(text) <= limit)
        return std::string(text);
    // The longest front of at least one character that fits; one character
    // when none does.
    std::size_t low = 1, high = n - 1;
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (width(text.substr(0, decoded.offsets[mid])) <= limit)
            low = mid;
        else
            high = mid - 1;
    }
    return std::string(text.substr(0, decoded.offsets[low]));
}

} // namespace qorsdl::delveui

#include "qorsdl/src/overlays/chat_bubbles.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/live/overlays.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include "client/world.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qorsdl {
namespace {

struct Area {
    float x0, x1, y0, y1; // HUD units
    enum Move { Down, Up, DownToPanel } move;
};

bool inside(const Area& a, float s, float x, float y) {
    return x >= a.x0 * s && x < a.x1 * s && y >= a.y0 * s && y < a.y1 * s;
}

bool overlapGrown(const SDL_FRect& a, const SDL_FRect& b, float g) {
    return a.x - g < b.x + b.w + g && b.x - g < a.x + a.w + g && a.y - g < b.y + b.h + g && b.y - g < a.y + a.h + g;
}

bool onOutput(const SDL_FRect& r, const BubbleFrame& f) {
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= f.width && r.y + r.h <= f.height;
}

// The region's preferred places, a first and a second try, by bit.
constexpr std::array<std::array<std::uint8_t, 2>, 9> kPlaces{{{0xA0, 0x08},
                                                              {0x30, 0x8A},
                                                              {0x90, 0x02},
                                                              {0xC0, 0x2C},
                                                              {0xF0, 0x0F},
                                                              {0xC0, 0x13},
                                                              {0x60, 0x04},
                                                              {0x30, 0x45},
                                                              {0x50, 0x01}}};

int regionOf(const SDL_FRect& r, const BubbleFrame& f) {
    const float cx = r.x + std::floor(r.w / 2), cy = r.y + std::floor(r.h / 2);
    const int column = cx < std::floor(f.width / 3) ? 0 : cx < std::floor(2 * f.width / 3) ? 1 : 2;
    const int row = cy < std::floor(f.height / 3) ? 0 : cy < std::floor(2 * f.height / 3) ? 1 : 2;
    return 3 * column + row;
}

SDL_FRect candidate(int bit, const SDL_FRect& r, const SDL_FRect& o, float g) {
    const float left = o.x - r.w - g, right = o.x + o.w + g, above = o.y - r.h - g, below = o.y + o.h + g;
    switch (bit) {
        case 0:
            return {left, above, r.w, r.h};
        case 1:
            return {right, above, r.w, r.h};
        case 2:
            return {left, below, r.w, r.h};
        case 3:
            return {right, below, r.w, r.h};
        case 4:
            return {r.x, above, r.w, r.h};
        case 5:
            return {r.x, below, r.w, r.h};
        case 6:
            return {left, r.y, r.w, r.h};
        default:
            return {right, r.y, r.w, r.h};
    }
}

void line(SDL_Renderer* renderer, float x0, float y0, float x1, float y1) {
    SDL_RenderLine(renderer, x0, y0, x1, y1);
}

void outline(SDL_Renderer* renderer, const SDL_FRect& b, float p, float tail, bool anchored) {
    const float x = b.x, y = b.y, w = b.w, h = b.h;
    line(renderer, x, y - p, x + w, y - p);
    line(renderer, x + w + p, y, x + w + p, y + h);
    line(renderer, x - p, y, x - p, y + h);
    line(renderer, x, y - p, x - p, y);
    line(renderer, x + w, y - p, x + w + p, y);
    line(renderer, x - p, y + h, x, y + h + p);
    line(renderer, x + w + p, y + h, x + w, y + h + p);
    const float bottom = y + h + p;
    if (anchored) {
        const float m = x + std::floor(w / 2);
        line(renderer, x, bottom, m - p, bottom);
        line(renderer, x + w, bottom, m + p, bottom);
        line(renderer, m - p, bottom, m, bottom + tail);
        line(renderer, m + p, bottom, m, bottom + tail);
    } else {
        line(renderer, x, bottom, x + w, bottom);
    }
}

} // namespace

int bubbleFontSize(float zoom) {
    return labelPixelSize(zoom);
}

bool avoidHud(SDL_FRect& box, const BubbleFrame& f) {
    const float s = f.scale > 0 ? f.scale : 1.0f;
    const float W = f.width / s, H = f.height / s;
    const bool inventoryDown = f.hud.inventoryMode == 1 || f.hud.inventoryMode == 2;
    const Area areas[] = {
        {0, 563, 0, inventoryDown ? 279.0f : 55.0f, Area::Down},
        {0, 111, H - 127, H, Area::Up},
        {W / 2 - 160, W / 2 + 160, H - 74, H, Area::Up},
        {W - 91, W, H - 201, H, Area::Up},
        {W - 87, W, 0, 145, Area::DownToPanel},
    };
    bool stayed = true;
    for (std::size_t i = 0; i < std::size(areas); ++i) {
        if ((i >= 1 && i <= 3 && !f.hud.hudShown) || (i == 4 && !(f.hud.hudShown && f.hud.panelInUse)))
            continue;
        const Area& a = areas[i];
        if (!inside(a, s, box.x, box.y) && !inside(a, s, box.x + box.w, box.y + box.h))
            continue;
        stayed = false;
        if (a.move == Area::Up)
            box.y = a.y0 * s - box.h;
        else
            box.y = a.y1 * s;
    }
    return stayed;
}

void placeBubble(ChatBubble& b, float textWidth, float x, float y, const BubbleFrame& f) {
    const float L = f.line;
    b.box.w = std::ceil(textWidth);
    b.box.h = static_cast<float>(b.lines.size()) * L;
    b.box.x = std::round(x - b.box.w / 2);
    b.box.y = std::round(y - 64 * f.zoom - b.box.h);
    if (f.solo && (b.box.x < 0 || b.box.x > f.width || b.box.y - 64 < 0 || b.box.y - 64 > f.height)) {
        b.visible = false;
        b.anchored = false;
        return;
    }
    b.visible = true;
    b.anchored = true;
    if (b.box.x < L) {
        b.box.x = L;
        b.anchored = false;
    } else if (b.box.x + b.box.w + L > f.width) {
        b.box.x = f.width - b.box.w - L;
        b.anchored = false;
    }
    if (b.box.y < 2 * L + 2) {
        b.box.y = 2 * L + 2;
        b.anchored = false;
    } else if (b.box.y + b.box.h + L > f.height) {
        b.box.y = f.height - b.box.h - L;
        b.anchored = false;
    }
    if (!avoidHud(b.box, f))
        b.anchored = false;
}

void layOutBubbles(std::vector<ChatBubble>& bubbles, const BubbleFrame& f) {
    std::stable_sort(bubbles.begin(), bubbles.end(),
                     [](const ChatBubble& a, const ChatBubble& b) { return a.arrival < b.arrival; });
    const float L = f.line, g = 2 * L;
    for (std::size_t i = 1; i < bubbles.size(); ++i) {
        ChatBubble& b = bubbles[i];
        if (!b.visible)
            continue;
        const ChatBubble* other = nullptr;
        for (std::size_t j = 0; j < i && !other; ++j)
            if (bubbles[j].visible && overlapGrown(bubbles[j].box, b.box, L))
                other = &bubbles[j];
        if (!other)
            continue;
        const auto& masks = kPlaces[static_cast<std::size_t>(regionOf(b.box, f))];
        bool placed = false;
        for (int attempt = 0; attempt < 2 && !placed; ++attempt)
            for (int bit = 0; bit < 8 && !placed; ++bit) {
                if (!(masks[static_cast<std::size_t>(attempt)] & (1u << bit)))
                    continue;
                SDL_FRect c = candidate(bit, b.box, other->box, g);
                if (!onOutput(c, f))
                    continue;
                SDL_FRect moved = c;
                if (!avoidHud(moved, f))
                    continue;
                bool free = true;
                for (std::size_t j = 0; j < i && free; ++j)
                    free = !overlapGrown(bubbles[j].box, c, L);
                if (free) {
                    b.box = c;
                    placed = true;
                }
            }
    }
}

void drawBubbles(SDL_Renderer* renderer, Font& font, int size, const std::vector<ChatBubble>& bubbles,
                 const BubbleFrame& f) {
    const float L = f.line, p = std::floor(L / 2);
    const float o = std::max(1.0f, std::round(f.zoom));
    // The outlines are opaque: drawn without blending, which the software
    // renderer's lines make slow.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    for (const auto& b : bubbles) {
        if (!b.visible)
            continue;
        SDL_SetRenderDrawColor(renderer, 8, 8, 8, 255);
        outline(renderer, b.box, p, L, b.anchored);
        const SDL_FRect moved{b.box.x - 1, b.box.y - 1, b.box.w, b.box.h};
        SDL_SetRenderDrawColor(renderer, 115, 115, 115, 255);
        outline(renderer, moved, p, L, b.anchored);
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            const float y = moved.y + static_cast<float>(i) * L;
            font.draw(b.lines[i], size, 0xFF080808u, moved.x + o, y + o);
            font.draw(b.lines[i], size, 0xFFFFFFFFu, moved.x, y);
        }
        if (!b.name.empty()) {
            const float y = moved.y - L - 1;
            font.draw(b.name, size, 0xFF080808u, moved.x + o, y + o);
            const auto& c = b.nameColour;
            font.draw(b.name, size,
                      0xFF000000u | static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 |
                          static_cast<std::uint32_t>(c[2]) << 16,
                      moved.x, y);
        }
    }
    SDL_SetRenderDrawBlendMode(renderer, mode);
}

std::vector<ChatBubble> gatherBubbles(Font& font, int size, const BubbleSources& src, const BubbleFrame& f) {
    std::vector<ChatBubble> out;
    if (!src.world || !(src.camera.zoom > 0) || !std::isfinite(src.camera.zoom))
        return out;
    const auto& world = *src.world;
    // The candidates newest first: a host may fill the map with speakers,
    // and only the newest few are worth wrapping.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> order;
    for (const auto& [speaker, line] : world.bubbles) {
        if (!(src.now < line.expires) || line.text.empty() || (src.muted && src.muted->count(speaker)))
            continue;
        order.emplace_back(line.order, speaker);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const float zoom = src.camera.zoom, left = src.camera.left(), top = src.camera.top();
    std::size_t visible = 0, hidden = 0;
    for (const auto& [arrival, speaker] : order) {
        if (visible >= kMaxBubbles)
            break;
        const auto& line = world.bubbles.at(speaker);
        ChatBubble b;
        b.speaker = speaker;
        b.arrival = arrival;
        float ax = static_cast<float>(line.a), ay = static_cast<float>(line.b);
        const auto* d = world.find(speaker);
        if (d) {
            if (src.smoothing) {
                const auto p = src.smoothing->position(speaker, *d);
                ax = p.x;
                ay = p.y;
            } else {
                ax = static_cast<float>(d->x);
                ay = static_cast<float>(d->y);
            }
        }
        if (!std::isfinite(ax) || !std::isfinite(ay))
            continue;
        const std::string text = src.text ? src.text(line) : line.text;
        b.lines = font.wrap(text, size, 128 * zoom);
        if (b.lines.empty())
            continue;
        float widest = 0;
        for (const auto& l : b.lines)
            widest = std::max(widest, font.measure(l, size));
        placeBubble(b, widest, zoom * (ax - left), zoom * (ay - top), f);
        if (!b.visible && ++hidden > kMaxBubbles)
            continue;
        if (b.visible)
            ++visible;
        if (d) {
            if (const auto p = world.players.find(speaker); p != world.players.end()) {
                b.name = p->second.name;
                b.nameColour = teamColour(world, p->second.team).value_or(Rgb{255, 255, 255});
            }
        }
        out.push_back(std::move(b));
    }
    layOutBubbles(out, f);
    return out;
}

void drawChatBubbles(SDL_Renderer* renderer, Font& font, const BubbleSources& src, const BubbleFrame& frame) {
    if (!renderer)
        return;
    const int size = bubbleFontSize(src.camera.zoom);
    BubbleFrame f = frame;
    f.line = font.lineHeight(size);
    f.zoom = src.camera.zoom;
    drawBubbles(renderer, font, size, gatherBubbles(font, size, src, f), f);
}

} // namespace qorsdl

#include "qorsdl/src/overlays/pointer_ring.h"

#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/live/world_queries.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorsdl {
namespace {

// The text colours the ring takes its shades from: white, two blues and two reds.
constexpr std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
           0xFF000000u;
}
constexpr std::uint32_t kDarkRed = pack(100, 0, 0), kRed = pack(255, 0, 0), kWhite = pack(255, 255, 255),
                        kSky = pack(0, 160, 255), kBlue = pack(0, 0, 255);

void band(SDL_Renderer* renderer, float cx, float cy, float inner, float outer, float zoom, std::uint32_t colour,
          std::uint8_t alpha) {
    const int n = ringSegments(outer * zoom);
    const SDL_FColor c{static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                       static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>(alpha) / 255.0f};
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(2 * static_cast<std::size_t>(n + 1));
    const float a = inner * zoom, b = outer * zoom;
    for (int i = 0; i <= n; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float cosA = std::cos(angle), sinA = std::sin(angle);
        vertices.push_back({{cx + a * cosA, cy + a * sinA}, c, {0, 0}});
        vertices.push_back({{cx + b * cosA, cy + b * sinA}, c, {0, 0}});
    }
    std::vector<int> indices;
    indices.reserve(6 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int v = 2 * i;
        indices.insert(indices.end(), {v, v + 1, v + 2, v + 1, v + 3, v + 2});
    }
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

} // namespace

bool hostileThing(std::uint32_t classes, const std::set<std::uint16_t>& friends, std::uint16_t id) {
    if (!(classes & (live_class::Monster | live_class::Player)))
        return false;
    return !friends.count(id);
}

float ringRadius(const TypeArt& art) {
    const float value = art.extentIsBox ? (art.extentSize[0] + art.extentSize[1]) / 2 : art.extentRadius;
    // Content packs give sizes unchecked: a ring is never wider than a map.
    if (value > 0 && std::isfinite(value))
        return std::floor(std::min(value, 8192.0f)) + 6;
    return 6;
}

std::uint32_t ringColour(std::uint16_t id, std::uint32_t frame, bool hostile) {
    const std::uint32_t k = ((static_cast<std::uint32_t>(id) * 0x9E37u) ^ (frame * 0x9E3779B1u)) >> 16;
    if (hostile)
        return (k & 1) ? kRed : kDarkRed;
    switch (k % 3) {
        case 0:
            return kWhite;
        case 1:
            return kSky;
        default:
            return kBlue;
    }
}

PointerRing ringAround(std::uint16_t id, float x, float y, const TypeArt& art, bool hostile, double frame) {
    PointerRing ring;
    if ((art.classes & live_class::Trigger) || !std::isfinite(x) || !std::isfinite(y))
        return ring;
    ring.x = x;
    ring.y = y;
    ring.radius = ringRadius(art);
    const double f = std::isfinite(frame) && frame > 0 ? std::min(frame, 4294967295.0) : 0;
    ring.colour = ringColour(id, static_cast<std::uint32_t>(f), hostile);
    ring.shown = true;
    return ring;
}

int ringSegments(float outerPixels) {
    const float v = outerPixels * 0.75f;
    if (!(v > 32))
        return 32;
    return v >= 256 ? 256 : static_cast<int>(v);
}

void drawRing(SDL_Renderer* renderer, const Camera& camera, const PointerRing& ring) {
    if (!ring.shown || !renderer || !(camera.zoom > 0) || !std::isfinite(camera.zoom))
        return;
    const float cx = (ring.x - camera.left()) * camera.zoom, cy = (ring.y - camera.top()) * camera.zoom;
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const float r = ring.radius;
    band(renderer, cx, cy, r - 1.5f, r - 0.5f, camera.zoom, ring.colour, 128);
    band(renderer, cx, cy, r - 0.5f, r + 0.5f, camera.zoom, ring.colour, 255);
    band(renderer, cx, cy, r + 0.5f, r + 1.5f, camera.zoom, ring.colour, 128);
    SDL_SetRenderDrawBlendMode(renderer, mode);
}

} // namespace qorsdl

// The marks of tracked objects drawn over the world: fading trail segments,
// glowing magic orbs, the pixie and its streak, spider spit and the player's
// waypoint.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/glow.h"

#include <cmath>
#include <numbers>

namespace qorsdl {
namespace {

constexpr const char* kTrailArtNames[4] = {"MagicTailLink", "MagicMissileTailLink", "ArrowTailLink",
                                           "WeakArrowTailLink"};

bool finite(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

} // namespace

const TypeArt* Effects::trailArt(int kind) {
    const auto k = static_cast<std::size_t>(kind & 3);
    if (!trailArts_[k])
        trailArts_[k] = art_.byName(kTrailArtNames[k]);
    return trailArts_[k];
}

void Effects::drawTrailSegments(SDL_Renderer* renderer, const Camera& camera) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const double t = time_;
    for (const TrailSegment& s : trailSegments_) {
        if (!s.shown || !(static_cast<double>(s.endFrame) > t))
            continue;
        const double span = static_cast<double>(s.endFrame) - s.startFrame;
        const int f = span > 0 ? static_cast<int>((s.endFrame - t) * 64 / span) : 64;
        const int g = std::clamp(f, 0, 63);
        const int h = 255 * g / 63;
        int r = 0, gr = 0, b = 0, L = 28;
        switch (s.kind & 3) {
            case 0:
                r = 255 * g / 189, gr = 3 * h / 5, b = h;
                break;
            case 1: {
                const int v = (g % 32) * 255 / 32;
                if (f <= 31)
                    r = v, gr = v, b = 0;
                else
                    r = 255, gr = 255 - v, b = 0;
                break;
            }
            case 2:
                r = gr = b = h, L = 32;
                break;
            default:
                r = h, gr = 50, b = 50, L = 32;
                break;
        }
        const auto lift = static_cast<float>(L);
        drawLine(
            renderer, camera,
            packColour(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(gr), static_cast<std::uint8_t>(b), 128),
            {s.x0, s.y0 - lift}, {s.x1, s.y1 - lift});
    }
}

void Effects::drawTrackMarks(SDL_Renderer* renderer, const Camera& camera, SDL_Texture* glowSprite) {
    if (!drawables_)
        return;
    const bool smooth = smoothShapesAvailable();
    for (const auto& [id, t] : tracks_) {
        if (!t.usedThisFrame)
            continue;
        const auto entry = drawables_->find(id);
        if (entry == drawables_->end())
            continue;
        const Anchor& a = entry->second;
        const TypeArt* art = art_.byType(a.type);
        if (!art)
            continue;
        const float x = a.x, y = a.y;
        if (!finite(x, y, a.z, art->z))
            continue;
        switch (art->specialDraw) {
            case 9:
            case 10: {
                const int s = t.size;
                float px = x, py = y - art->z - a.z;
                if (art->specialDraw == 9)
                    drawGlow(renderer, camera, glowSprite, 0, 200, 255, px, py, static_cast<float>(2 * s + 5),
                             (s / 2 + 3) * 32);
                else
                    drawGlow(renderer, camera, glowSprite, 255, 255, 50, px, py, static_cast<float>(2 * s + 5),
                             (s / 2 + 3) * 32);
                SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
                if (!smooth) {
                    px = std::floor(px);
                    py = std::floor(py);
                }
                const auto half = static_cast<float>(s / 2);
                fillRect(renderer, camera, px - half, py - half, static_cast<float>(s), static_cast<float>(s));
                break;
            }
            case 11: {
                const float py = y - art->z - t.bob;
                drawGlow(renderer, camera, glowSprite, 255, 200, 0, x, py, 14, 128);
                const float dx = t.prevX - x, dy = t.prevY - t.bob - py;
                const float d2 = dx * dx + dy * dy;
                SDL_FPoint to{t.prevX, t.prevY - t.bob};
                if (d2 > 400) {
                    const float d = std::sqrt(d2);
                    to = {x + dx * 20 / d, py + dy * 20 / d};
                }
                drawLine(renderer, camera, packColour(255, 255, 100), {x, py}, to);
                break;
            }
            case 12: {
                const float k = art->z + a.z;
                const SDL_FPoint H{x, y - k}, T{t.prevX, t.prevY - k};
                const SDL_FPoint m = std::fabs(T.x - H.x) > std::fabs(T.y - H.y) ? SDL_FPoint{0, 1} : SDL_FPoint{1, 0};
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                const PackedColour grey = packColour(115, 115, 115);
                drawLine(renderer, camera, grey, {H.x - m.x, H.y - m.y}, {T.x - m.x, T.y - m.y});
                drawLine(renderer, camera, grey, {H.x + m.x, H.y + m.y}, {T.x + m.x, T.y + m.y});
                SDL_SetRenderDrawColor(renderer, 115, 115, 115, 255);
                fillRect(renderer, camera, H.x - 1, H.y - 1, 4, 4);
                drawLine(renderer, camera, packColour(255, 255, 255), H, T);
                SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
                fillRect(renderer, camera, H.x, H.y, 2, 2);
                break;
            }
            case 13: {
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
                auto at = [&](double turns) {
                    const double theta = 2 * std::numbers::pi * turns;
                    return SDL_FPoint{x + static_cast<float>(10 * std::cos(theta)),
                                      y + static_cast<float>(10 * std::sin(theta))};
                };
                for (int k = 0; k < 32; ++k)
                    drawLine(renderer, camera, packColour(255, 0, 0), at(k / 32.0), at((k + 1) / 32.0));
                const double p = std::fmod(2 * time_, 256);
                for (int k = 0; k < 5; ++k)
                    drawLine(renderer, camera, packColour(255, 0, 0, 128), at((p + 102.0 * k) / 256),
                             at((p + 102.0 * (k + 1)) / 256));
                break;
            }
            default:
                break;
        }
    }
}

} // namespace qorsdl

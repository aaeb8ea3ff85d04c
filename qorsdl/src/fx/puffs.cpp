// Puffs: soft shader-drawn clouds of green poison and grey smoke, moved once
// a game frame and drawn lit in the ground pass. Without a puff shader the
// same events make sprite booms instead.
#include "qorsdl/src/fx/puffs.h"

#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/spell_looks.h"

#include <cmath>
#include <numbers>

namespace qorsdl {
namespace {

// The puff state to draw with and the set it is drawn through: the smooth
// set's, else the HD spell looks'.
struct PuffGpu {
    const FxDrawHooks* hooks = nullptr;
    GpuRenderState* state = nullptr;
};

PuffGpu puffGpu() {
    const EffectGpu& smooth = effectGpu();
    if (smoothShapesAvailable() && smooth.puff)
        return {&smooth, smooth.puff};
    if (spellPuffAvailable())
        return {&spellFxGpu(), spellFxGpu().puff};
    return {};
}

} // namespace

bool puffShaderAvailable() {
    return puffGpu().state != nullptr;
}

void drawPuff(SDL_Renderer* renderer, const Camera& camera, PackedColour colour, std::uint32_t seed, float x, float y,
              float radius) {
    const PuffGpu gpu = puffGpu();
    if (!gpu.state || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius))
        return;
    const auto u = static_cast<float>(seed % 997), v = static_cast<float>(seed / 997 % 991);
    const SoftQuad quad = seededQuad(worldToScreen(camera, x, y), radius * camera.zoom, unpackColour(colour), u, v);
    const FxDrawHooks& hooks = *gpu.hooks;
    SDL_SetTextureBlendMode(hooks.texture, SDL_BLENDMODE_BLEND);
    hooks.setState(renderer, gpu.state);
    SDL_RenderGeometry(renderer, hooks.texture, quad.data(), 4, kQuadIndices.data(), 6);
    hooks.setState(renderer, nullptr);
}

void Effects::addCloudPuff(int x, int y, int r, std::uint32_t now) {
    if (puffs_.size() >= kMaxParticles)
        return;
    Puff p;
    const double a = randomBetween(0, 1000) / 1000.0;
    const double q = std::sqrt(randomBetween(0, 1000) / 1000.0);
    p.x = static_cast<float>(x + r * q * 0.85 * std::cos(2 * std::numbers::pi * a));
    p.y = static_cast<float>(y + r * q * 0.85 * std::sin(2 * std::numbers::pi * a));
    p.vz = static_cast<float>(randomBetween(1, 3));
    if (r <= 50) {
        p.size = static_cast<float>(randomBetween(8, 13));
        p.growth = 0.2f;
    } else {
        p.size = static_cast<float>(randomBetween(12, 20));
        p.growth = 0.3f;
    }
    const double u = randomBetween(0, 1000) / 1000.0;
    const int alpha = randomBetween(120, 175);
    p.colour = {static_cast<std::uint8_t>(70 * u + 40), static_cast<std::uint8_t>(50 * u + 165),
                static_cast<std::uint8_t>(40 * u + 60), static_cast<std::uint8_t>(alpha)};
    p.startFrame = now;
    p.endFrame = now + static_cast<std::uint32_t>(randomBetween(10, 32));
    p.seed = puffCounter_++;
    p.art = art_.byName("GreenPuff");
    p.prunable = 1;
    p.prevX = p.x, p.prevY = p.y, p.prevZ = p.z, p.prevSize = p.size;
    p.visibility.lastSeen = now;
    puffs_.push_back(p);
}

void Effects::addSmokeBurst(int x, int y, std::uint32_t now) {
    for (int i = 0; i < 16 && puffs_.size() < kMaxParticles; ++i) {
        Puff p;
        const double a = randomBetween(0, 1000) / 1000.0;
        const double speed = randomBetween(10, 50) / 100.0;
        p.vx = static_cast<float>(speed * std::cos(2 * std::numbers::pi * a));
        p.vy = static_cast<float>(speed * std::sin(2 * std::numbers::pi * a));
        p.x = static_cast<float>(x + randomBetween(-8, 8));
        p.y = static_cast<float>(y + randomBetween(-8, 8));
        p.z = static_cast<float>(randomBetween(12, 28));
        p.size = static_cast<float>(randomBetween(12, 20));
        p.damping = 0.93f;
        p.growth = 0.5f;
        const int g = randomBetween(120, 165);
        const int alpha = randomBetween(170, 220);
        p.colour = {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g - 8), static_cast<std::uint8_t>(g - 22),
                    static_cast<std::uint8_t>(alpha)};
        p.startFrame = now;
        p.endFrame = now + static_cast<std::uint32_t>(randomBetween(28, 34));
        p.seed = puffCounter_++;
        p.art = art_.byName("Smoke");
        p.prevX = p.x, p.prevY = p.y, p.prevZ = p.z, p.prevSize = p.size;
        p.visibility.lastSeen = now;
        puffs_.push_back(p);
    }
}

void Effects::updatePuffs(std::uint32_t now) {
    std::erase_if(puffs_, [&](const Puff& p) { return p.endFrame <= now; });
    for (Puff& p : puffs_) {
        p.prevX = p.x, p.prevY = p.y, p.prevZ = p.z, p.prevSize = p.size;
        p.x += p.vx;
        p.y += p.vy;
        p.z += p.vz;
        p.vx *= p.damping;
        p.vy *= p.damping;
        p.vz *= p.damping;
        p.size += p.growth;
        p.growth *= 0.97f;
    }
}

void Effects::drawPuffs(SDL_Renderer* renderer, const Camera& camera, float phi) {
    if (puffs_.empty() || !puffShaderAvailable())
        return;
    for (const Puff& p : puffs_) {
        if (!p.shown)
            continue;
        const float x = p.prevX + (p.x - p.prevX) * phi, y = p.prevY + (p.y - p.prevY) * phi;
        const float z = p.prevZ + (p.z - p.prevZ) * phi, size = p.prevSize + (p.size - p.prevSize) * phi;
        const double span = static_cast<double>(p.endFrame) - p.startFrame;
        const double s = span != 0 ? (time_ - p.startFrame) / span : time_ - p.startFrame;
        const double e = s < 0.2 ? (s < 0 ? 0 : s / 0.2) : std::max(0.0, (1 - s) / 0.8);
        int red = p.colour[0], green = p.colour[1], blue = p.colour[2];
        if (lighting_) {
            const std::uint32_t L = lighting_->lightAt(x, y);
            red = static_cast<int>(L & 0xFF) * red / 255;
            green = static_cast<int>(L >> 8 & 0xFF) * green / 255;
            blue = static_cast<int>(L >> 16 & 0xFF) * blue / 255;
        }
        const double A = p.colour[3] * e;
        int alpha = 0;
        if (A < 0)
            continue;
        if (p.visibility.fading && p.art && p.art->standardDraw) {
            alpha = static_cast<int>(std::min(255.0, A));
            const double D = time_ - p.visibility.lastSeen;
            if (D > 30)
                continue;
            if (D > 0)
                alpha = static_cast<int>((1 - D / 30) * 255) * alpha / 255;
        } else {
            alpha = static_cast<int>(std::min(255.0, A));
        }
        if (alpha == 0)
            continue;
        drawPuff(renderer, camera,
                 packColour(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                            static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(alpha)),
                 p.seed, x, y - z, size);
    }
}

} // namespace qorsdl

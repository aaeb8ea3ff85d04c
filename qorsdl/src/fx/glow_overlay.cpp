#include "qorsdl/src/fx/glow_overlay.h"

#include "qorsdl/src/fx/dots.h"
#include "qorsdl/src/fx/soft_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qorsdl {

namespace {

struct ColourPair {
    std::uint8_t r, g, b;
    std::uint8_t hr, hg, hb;
};
constexpr std::array<ColourPair, 5> kColours{{
    {200, 255, 255, 128, 128, 255},
    {50, 150, 255, 0, 0, 255},
    {200, 255, 200, 0, 255, 0},
    {255, 255, 200, 255, 255, 0},
    {255, 200, 100, 255, 128, 64},
}};

constexpr int kHaloSize = 64;

std::uint8_t clampByte(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

} // namespace

GlowOverlay::~GlowOverlay() {
    releaseHalo();
}

void GlowOverlay::releaseHalo() {
    if (halo_)
        SDL_DestroyTexture(halo_);
    halo_ = nullptr;
}

int GlowOverlay::draw16() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>(seed >> 16);
}

int GlowOverlay::random(int lo, int hi) {
    if (lo >= hi)
        return lo;
    // The span in 64 bits: a range as wide as int's never overflows.
    const std::int64_t span = std::int64_t{hi} - lo + 1;
    return static_cast<int>(lo + draw16() % span);
}

void GlowOverlay::spawn(std::uint32_t kind, int x, int y, int vx, int vy, int pull, int size, int countdown, int phase,
                        int trail) {
    if (kind > 4)
        return;
    Glow g;
    g.kind = kind;
    g.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 16);
    g.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << 16);
    g.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(vx) << 16);
    g.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(vy) << 16);
    g.pull = static_cast<std::int32_t>(static_cast<std::uint32_t>(pull) << 16);
    g.size = clampByte(size);
    g.countdown = clampByte(countdown);
    if (pull == 0 && g.countdown == 0) {
        g.countdown = 3;
        g.phase = 2;
    } else {
        g.phase = static_cast<std::uint8_t>(phase & 0xFF);
    }
    g.reload = g.countdown;
    g.trail = static_cast<std::uint8_t>(trail & 0xFF);
    if (glows_.size() >= kMaxGlows)
        glows_.erase(glows_.begin());
    glows_.push_back(g);
}

void GlowOverlay::step(int width, int height) {
    std::vector<Glow> trails;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < glows_.size(); ++i) {
        Glow g = glows_[i];
        const std::int32_t ix = g.x >> 16, iy = g.y >> 16;
        if (ix <= 0 || iy <= 0 || ix >= width || iy >= height)
            continue;
        g.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(g.vy) + static_cast<std::uint32_t>(g.pull));
        bool dead = false;
        if (g.countdown != 0 && --g.countdown == 0) {
            if (g.phase == 1) {
                if (g.size < 255)
                    ++g.size;
                if (g.size > 3)
                    g.phase = 2;
            } else if (--g.size == 0) {
                dead = true;
            }
            g.countdown = g.reload;
        }
        if (dead)
            continue;
        if (g.trail && draw16() % 11 > 7) {
            const int jitter = draw16() % 5;
            const int size = 2 + draw16() % 2;
            const int countdown = 3 + draw16() % 3;
            Glow t;
            t.kind = g.kind;
            t.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(ix + jitter - 2) << 16);
            t.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(iy) << 16);
            t.size = static_cast<std::uint8_t>(size);
            t.countdown = t.reload = static_cast<std::uint8_t>(countdown);
            t.phase = 2;
            trails.push_back(t);
        }
        g.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(g.x) + static_cast<std::uint32_t>(g.vx));
        g.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(g.y) + static_cast<std::uint32_t>(g.vy));
        glows_[kept++] = g;
    }
    glows_.resize(kept);
    for (const Glow& t : trails)
        if (glows_.size() < kMaxGlows)
            glows_.push_back(t);
}

void GlowOverlay::advanceTo(std::uint32_t frame, float width, float height) {
    const int w = static_cast<int>(std::clamp(width, 0.0f, 1e6f));
    const int h = static_cast<int>(std::clamp(height, 0.0f, 1e6f));
    for (int steps = 0; lastStep != 0 && lastStep < frame && steps < 8; ++steps) {
        step(w, h);
        ++lastStep;
    }
    lastStep = frame;
}

void GlowOverlay::followPointer(int x, int y, bool pressed, const std::function<void()>& onPress) {
    const std::int64_t dx = std::int64_t{x} - lastX_, dy = std::int64_t{y} - lastY_;
    const std::int64_t q = dx * dx + dy * dy;
    if (tracking_) {
        const auto n = static_cast<std::int64_t>(std::llround(std::sqrt(static_cast<double>(q))));
        if (n > 3)
            for (std::int64_t k = 0; k < n / 4; ++k) {
                const int f = draw16() % 101;
                const int vx = draw16() % 11 - 5;
                const int vy = draw16() % 10 - 7;
                const int size = 2 + draw16() % 4;
                const int countdown = 2 + draw16() % 4;
                spawn(4, static_cast<int>(lastX_ + dx * f / 100), static_cast<int>(lastY_ + dy * f / 100), vx, vy, 1,
                      size, countdown, 0, 0);
            }
        if (q <= 9)
            tracking_ = false;
        lastX_ = x;
        lastY_ = y;
    } else if (q > 64) {
        tracking_ = true;
    }
    if (!pressed) {
        latched_ = false;
        return;
    }
    if (latched_)
        return;
    latched_ = true;
    if (onPress)
        onPress();
    for (int i = 0; i < 75; ++i) {
        const double a = (draw16() % 256) * std::numbers::pi / 128;
        const int s = 6 + draw16() % 7;
        const int size = 2 + draw16() % 4;
        const int countdown = 2 + draw16() % 4;
        const int bx = s * static_cast<int>(std::lround(16 * std::cos(a))) / 16;
        const int by = s * static_cast<int>(std::lround(16 * std::sin(a))) / 16 - 6;
        spawn(4, x + bx, y + by, bx, by, 1, size, countdown, 2, 1);
    }
}

std::vector<std::uint8_t> glowHaloAlpha() {
    std::vector<std::uint8_t> alpha(kHaloSize * kHaloSize);
    for (int i = 0; i < kHaloSize; ++i)
        for (int j = 0; j < kHaloSize; ++j) {
            const double u = (j + 0.5) / 32 - 1, w = (i + 0.5) / 32 - 1;
            const double d = std::sqrt(u * u + w * w);
            alpha[static_cast<std::size_t>(i * kHaloSize + j)] =
                d < 1 ? static_cast<std::uint8_t>(std::lround(255 * (1 - d) * (1 - d))) : 0;
        }
    return alpha;
}

SDL_Texture* GlowOverlay::haloTexture(SDL_Renderer* renderer) {
    if (halo_ || !renderer)
        return halo_;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kHaloSize, kHaloSize);
    if (!texture)
        return nullptr;
    const std::vector<std::uint8_t> alpha = glowHaloAlpha();
    std::vector<std::uint32_t> pixels(alpha.size());
    for (std::size_t i = 0; i < alpha.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>(alpha[i]) << 24 | 0xFFFFFFu;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kHaloSize * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    halo_ = texture;
    return halo_;
}

void GlowOverlay::draw(SDL_Renderer* renderer, std::uint32_t frame, bool halos, float scale, float offsetX,
                       float offsetY, float width, float height) {
    advanceTo(frame, width, height);
    if (glows_.empty() || !renderer)
        return;
    int outW = 0, outH = 0;
    SDL_GetCurrentRenderOutputSize(renderer, &outW, &outH);
    if (!(scale > 0))
        scale = 1;
    // A base point (x, y) lands on (x * scale + offsetX, y * scale + offsetY).
    Camera camera;
    camera.zoom = scale;
    camera.width = outW;
    camera.height = outH;
    camera.x = (static_cast<float>(outW) / 2 - offsetX) / scale;
    camera.y = (static_cast<float>(outH) / 2 - offsetY) / scale;
    const bool exact = smoothGlowAvailable();
    SDL_Texture* halo = halos ? haloTexture(renderer) : nullptr;
    SoftBatch quads;
    for (const Glow& g : glows_) {
        const float x = exact ? static_cast<float>(g.x) / 65536.0f : static_cast<float>(g.x >> 16);
        const float y = exact ? static_cast<float>(g.y) / 65536.0f : static_cast<float>(g.y >> 16);
        const ColourPair& c = kColours[g.kind];
        if (halo && g.size > 0) {
            const float h = static_cast<float>(g.size) + 4;
            const auto alpha = static_cast<std::uint8_t>(g.size < 8 ? g.size * 32 : 255);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_ADD);
            if (exact) {
                quads.add(packColour(c.hr, c.hg, c.hb, alpha), worldToScreen(camera, x, y), {1, 0}, h * scale,
                          h * scale);
                quads.draw(renderer, effectGpu().glow, SDL_BLENDMODE_ADD);
            } else {
                const SDL_FPoint a = worldToScreen(camera, x - h, y - h);
                const SDL_FPoint b = worldToScreen(camera, x + h, y + h);
                const SDL_FRect rect{std::floor(a.x), std::floor(a.y), std::floor(b.x) - std::floor(a.x),
                                     std::floor(b.y) - std::floor(a.y)};
                SDL_SetTextureColorMod(halo, c.hr, c.hg, c.hb);
                SDL_SetTextureAlphaMod(halo, alpha);
                SDL_RenderTexture(renderer, halo, nullptr, &rect);
            }
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, 255);
        drawDot(renderer, camera, g.size / 2, x, y);
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

} // namespace qorsdl

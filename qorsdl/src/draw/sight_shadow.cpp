#include "qorsdl/src/draw/sight_shadow.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace qorsdl {

ShadowTexture::~ShadowTexture() {
    reset();
}

void ShadowTexture::reset() {
    if (texture_)
        SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    width_ = height_ = 0;
    holding_ = false;
}

bool ShadowTexture::holds(const ShadowInput& in, const SDL_Rect& area) const {
    const Drawn& d = drawn_;
    return holding_ && texture_ && d.cameraX == in.cameraX && d.cameraY == in.cameraY && d.zoom == in.zoom &&
           d.outputWidth == in.outputWidth && d.outputHeight == in.outputHeight && d.eyeX == in.eyeX &&
           d.eyeY == in.eyeY && d.softEdge == in.softEdge && d.area.x == area.x && d.area.y == area.y &&
           d.area.w == area.w && d.area.h == area.h &&
           std::equal(d.polygon.begin(), d.polygon.end(), in.polygon.begin(), in.polygon.end()) &&
           std::equal(d.breaks.begin(), d.breaks.end(), in.breaks.begin(), in.breaks.end(),
                      [](const ShadowEdge& a, const ShadowEdge& b) {
                          return a.px == b.px && a.py == b.py && a.qx == b.qx && a.qy == b.qy && a.dirX == b.dirX &&
                                 a.dirY == b.dirY;
                      });
}

void ShadowTexture::remember(const ShadowInput& in, const SDL_Rect& area) {
    drawn_.cameraX = in.cameraX;
    drawn_.cameraY = in.cameraY;
    drawn_.zoom = in.zoom;
    drawn_.outputWidth = in.outputWidth;
    drawn_.outputHeight = in.outputHeight;
    drawn_.eyeX = in.eyeX;
    drawn_.eyeY = in.eyeY;
    drawn_.polygon.assign(in.polygon.begin(), in.polygon.end());
    drawn_.breaks.assign(in.breaks.begin(), in.breaks.end());
    drawn_.softEdge = in.softEdge;
    drawn_.area = area;
    holding_ = true;
    ++drawings_;
}

SDL_Texture* ShadowTexture::ensure(SDL_Renderer* renderer, std::int32_t width, std::int32_t height) {
    if (texture_ && width_ == width && height_ == height)
        return texture_;
    reset();
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!texture_)
        return nullptr; // the size stays unknown, so the next frame tries again
    width_ = width;
    height_ = height;
    ++creations_;
    return texture_;
}

namespace {

// Each triangle inverts what lies under it, so a pixel covered an odd
// number of times ends white: the even-odd fill of the whole fan.
SDL_BlendMode invertBlendMode() {
    static std::once_flag once;
    static SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    std::call_once(once, [] {
        mode = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ZERO,
                                          SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE,
                                          SDL_BLENDOPERATION_ADD);
    });
    return mode;
}

SDL_Vertex vertex(float x, float y, SDL_FColor colour) {
    SDL_Vertex v;
    v.position = {x, y};
    v.color = colour;
    v.tex_coord = {0, 0};
    return v;
}

} // namespace

void drawShadow(SDL_Renderer* renderer, ShadowTexture& shadow, const ShadowInput& in) {
    const std::size_t n = in.polygon.size() / 2;
    if (n < 3 || !renderer)
        return;
    int w = 0, h = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer)) {
        float tw = 0, th = 0;
        SDL_GetTextureSize(target, &tw, &th);
        w = static_cast<int>(tw);
        h = static_cast<int>(th);
    } else {
        SDL_GetCurrentRenderOutputSize(renderer, &w, &h);
    }
    if (w <= 0 || h <= 0)
        return;
    const std::int32_t factor = in.supersample == 1 ? 1 : 2;
    SDL_Texture* texture = shadow.ensure(renderer, factor * w, factor * h);
    if (!texture)
        return;
    SDL_SetTextureScaleMode(texture, factor == 1 ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
    // At the target's own size the shadow is kept in the alpha channel (black,
    // opaque outside, clear inside) and laid over by an alpha blend, which
    // renderers without a GPU blend far faster than a multiply; the same
    // picture as the white mask multiplied in.
    const bool alphaMask = factor == 1;
    SDL_SetTextureBlendMode(texture, alphaMask ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_MUL);

    // A clipped target takes the shadow only within its clip, so at its own
    // size only that part of the shadow is drawn.
    SDL_Rect clip{0, 0, w, h};
    const bool clipped = alphaMask && SDL_RenderClipEnabled(renderer) && SDL_GetRenderClipRect(renderer, &clip);
    // The same shadow as the last frame's over the same part of the target
    // is in the texture already: a still view does not fill it again. (At
    // twice the size, on a GPU, the texture is drawn every frame: such a
    // renderer may lose a target's pixels.)
    if (alphaMask && shadow.holds(in, clip)) {
        SDL_RenderTexture(renderer, texture, nullptr, nullptr);
        return;
    }

    const float s = static_cast<float>(factor) * in.zoom;
    const float left = in.cameraX - static_cast<float>(in.outputWidth) / (2 * in.zoom);
    const float top = in.cameraY - static_cast<float>(in.outputHeight) / (2 * in.zoom);
    auto map = [&](float x, float y, SDL_FColor colour) { return vertex((x - left) * s, (y - top) * s, colour); };

    const SDL_FColor seen = alphaMask ? SDL_FColor{0, 0, 0, 0} : SDL_FColor{1, 1, 1, 1};
    std::vector<SDL_Vertex> fan;
    fan.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        fan.push_back(map(in.eyeX, in.eyeY, seen));
        fan.push_back(map(in.polygon[2 * i], in.polygon[2 * i + 1], seen));
        fan.push_back(map(in.polygon[2 * j], in.polygon[2 * j + 1], seen));
    }

    SDL_Texture* saved = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, texture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_BlendMode previous = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &previous);
    if (clipped) {
        SDL_SetRenderClipRect(renderer, &clip);
        const SDL_FRect area{static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w),
                             static_cast<float>(clip.h)};
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer, &area);
    } else {
        SDL_RenderClear(renderer);
    }
    if (alphaMask || !SDL_SetRenderDrawBlendMode(renderer, invertBlendMode()))
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer, nullptr, fan.data(), static_cast<int>(fan.size()), nullptr, 0);
    SDL_SetRenderDrawBlendMode(renderer, previous);

    if (in.softEdge && !in.breaks.empty()) {
        static constexpr float kAlphas[10] = {208, 188, 168, 148, 128, 108, 88, 68, 48, 28};
        std::vector<SDL_Vertex> bands;
        bands.reserve(in.breaks.size() * 60);
        for (const ShadowEdge& e : in.breaks) {
            const auto px = static_cast<float>(e.px), py = static_cast<float>(e.py);
            const auto qx = static_cast<float>(e.qx), qy = static_cast<float>(e.qy);
            const auto nx = static_cast<float>(e.dirX), ny = static_cast<float>(e.dirY);
            for (int k = 0; k < 10; ++k) {
                const SDL_FColor c{0, 0, 0, kAlphas[k] / 255.0f};
                const auto a = static_cast<float>(k), b = static_cast<float>(k + 1);
                bands.push_back(map(px + a * nx, py + a * ny, c));
                bands.push_back(map(qx + a * nx, qy + a * ny, c));
                bands.push_back(map(qx + b * nx, qy + b * ny, c));
                bands.push_back(map(px + a * nx, py + a * ny, c));
                bands.push_back(map(qx + b * nx, qy + b * ny, c));
                bands.push_back(map(px + b * nx, py + b * ny, c));
            }
        }
        SDL_GetRenderDrawBlendMode(renderer, &previous);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer, nullptr, bands.data(), static_cast<int>(bands.size()), nullptr, 0);
        SDL_SetRenderDrawBlendMode(renderer, previous);
    }

    if (clipped)
        SDL_SetRenderClipRect(renderer, nullptr);
    SDL_SetRenderTarget(renderer, saved);
    if (alphaMask)
        shadow.remember(in, clip);
    SDL_RenderTexture(renderer, texture, nullptr, nullptr);
}

} // namespace qorsdl

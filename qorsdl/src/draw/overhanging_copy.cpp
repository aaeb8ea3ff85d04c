#include "qorsdl/src/draw/overhanging_copy.h"

#include <string_view>

namespace qorsdl {

OverhangingCopy::~OverhangingCopy() {
    reset();
}

void OverhangingCopy::reset() {
    if (scaled_)
        SDL_DestroyTexture(scaled_);
    scaled_ = nullptr;
}

void OverhangingCopy::draw(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect& src, const SDL_FRect& dst) {
    auto plain = [&] { SDL_RenderTexture(renderer, texture, &src, &dst); };
    const char* name = renderer ? SDL_GetRendererName(renderer) : nullptr;
    if (!texture || !name || std::string_view(name) != SDL_SOFTWARE_RENDERER)
        return plain();
    // The rectangles as the software renderer takes them: cut toward zero.
    const int sx = static_cast<int>(src.x), sy = static_cast<int>(src.y);
    const int sw = static_cast<int>(src.w), sh = static_cast<int>(src.h);
    const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    int tw = 0, th = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer)) {
        tw = target->w;
        th = target->h;
    } else {
        SDL_GetCurrentRenderOutputSize(renderer, &tw, &th);
    }
    // Only a whole-target view at scale one matches the renderer's own
    // rectangles; an unscaled copy or one inside the target costs nothing
    // extra as it is.
    SDL_Rect viewport{0, 0, 0, 0};
    float scaleX = 1, scaleY = 1;
    SDL_GetRenderViewport(renderer, &viewport);
    SDL_GetRenderScale(renderer, &scaleX, &scaleY);
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(texture, &blend);
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    const bool overhangs = x < 0 || y < 0 || x + w > tw || y + h > th;
    if (!overhangs || (w == sw && h == sh) || w <= 0 || h <= 0 || w > 16384 || h > 16384 || viewport.x != 0 ||
        viewport.y != 0 || scaleX != 1 || scaleY != 1 || blend != SDL_BLENDMODE_NONE || (r & g & b & a) != 255)
        return plain();
    if (scaled_ && (scaled_->w < w || scaled_->h < h || scaled_->format != texture->format))
        reset();
    if (!scaled_) {
        scaled_ = SDL_CreateTexture(renderer, texture->format, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!scaled_)
            return plain();
        SDL_SetTextureBlendMode(scaled_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(scaled_, SDL_SCALEMODE_NEAREST);
    }
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, scaled_);
    const SDL_FRect from{static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sw),
                         static_cast<float>(sh)};
    const SDL_FRect whole{0, 0, static_cast<float>(w), static_cast<float>(h)};
    SDL_RenderTexture(renderer, texture, &from, &whole);
    SDL_SetRenderTarget(renderer, previous);
    const SDL_FRect at{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
    SDL_RenderTexture(renderer, scaled_, &whole, &at);
    ++kept_;
}

} // namespace qorsdl

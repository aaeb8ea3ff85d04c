#include "qorsdl/src/draw/sprite.h"
#include "qorsdl/src/draw/sprite_cache.h"

#include "qorsdl/src/gpu/render_state.h"

#include <cmath>

namespace qorsdl {

int spriteLevel(SDL_Renderer* renderer, const Sprite& sprite, float sourceWidth, const SDL_FRect* destination) {
    if (sprite.levels.empty() || !destination || destination->w <= 0)
        return 0;
    float scaleX = 1, scaleY = 1;
    if (!renderer || !SDL_GetRenderScale(renderer, &scaleX, &scaleY) || scaleX <= 0)
        scaleX = 1;
    const float ratio = sourceWidth / (destination->w * scaleX);
    if (ratio / 2 < 1)
        return 0;
    int level = 0;
    for (int l = 1; l <= static_cast<int>(sprite.levels.size()); ++l)
        if (ratio / std::ldexp(1.0f, l) >= 1)
            level = l;
    return level;
}

SDL_FRect insetHalfTexel(SDL_FRect s, const SDL_FRect& region) {
    if (s.w > 1) {
        const float x = s.x, w = s.w;
        if (x <= region.x + 0.001f) {
            s.x += 0.5f;
            s.w -= 0.5f;
        }
        if (x + w >= region.x + region.w - 0.001f)
            s.w -= 0.5f;
    }
    if (s.h > 1) {
        const float y = s.y, h = s.h;
        if (y <= region.y + 0.001f) {
            s.y += 0.5f;
            s.h -= 0.5f;
        }
        if (y + h >= region.y + region.h - 0.001f)
            s.h -= 0.5f;
    }
    return s;
}

void drawSprite(SDL_Renderer* renderer, Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination) {
    if (!sprite || !sprite->texture)
        return;
    // Pixels placed on an atlas page this frame reach its texture now.
    if (sprite->owner && sprite->atlasPage >= 0)
        sprite->owner->flushPage(sprite->atlasPage);
    if (sprite->owner && sprite->sharedPage)
        sprite->owner->prepareShared(*sprite);
    const float sourceWidth = source ? source->w : sprite->source.w;
    const int level = spriteLevel(renderer, *sprite, sourceWidth, destination);
    if (level == 0) {
        SDL_SetTextureScaleMode(sprite->texture, static_cast<SDL_ScaleMode>(sprite->scaleMode));
        SDL_FRect from = sprite->source;
        if (source)
            from = {sprite->source.x + source->x, sprite->source.y + source->y, source->w, source->h};
        if (sprite->sharedPage && sprite->scaleMode != 0)
            from = insetHalfTexel(from, sprite->source);
        renderTexture(renderer, sprite->texture, &from, destination);
        return;
    }
    const SpriteLevel& l = sprite->levels[static_cast<std::size_t>(level - 1)];
    if (!l.texture)
        return;
    if (l.texture != sprite->texture) {
        Uint8 r = 255, g = 255, b = 255, a = 255;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_GetTextureColorMod(sprite->texture, &r, &g, &b);
        SDL_GetTextureAlphaMod(sprite->texture, &a);
        SDL_GetTextureBlendMode(sprite->texture, &blend);
        SDL_SetTextureColorMod(l.texture, r, g, b);
        SDL_SetTextureAlphaMod(l.texture, a);
        SDL_SetTextureBlendMode(l.texture, blend);
    }
    SDL_SetTextureScaleMode(l.texture, SDL_SCALEMODE_LINEAR);
    SDL_FRect from = l.rect;
    if (source && sprite->source.w > 0 && sprite->source.h > 0) {
        const float sx = l.rect.w / sprite->source.w, sy = l.rect.h / sprite->source.h;
        from = {source->x * sx + l.rect.x, source->y * sy + l.rect.y, source->w * sx, source->h * sy};
    }
    if (sprite->sharedPage)
        from = insetHalfTexel(from, l.rect);
    renderTexture(renderer, l.texture, &from, destination);
}

} // namespace qorsdl

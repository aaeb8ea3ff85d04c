// The sprite cache's draws through the GPU layer's shaders: sprites with a
// colour set recoloured by the material shader while drawing, and pending
// edits tinted by the tint shader.
#include "qorsdl/src/draw/sprite_cache.h"

#include "qorsdl/src/gpu/render_state.h"

namespace qorsdl {

bool SpriteCache::drawsMaterial(const Sprite& sprite) const {
    return sprite.colours && materialState && (!sprite.planeTexture || sprite.planeState);
}

void SpriteCache::draw(Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination, std::uint8_t value) {
    if (sprite && sprite->texture && drawsMaterial(*sprite)) {
        drawMaterial(sprite, source, destination, value);
        return;
    }
    drawSprite(renderer, sprite, source, destination);
}

bool SpriteCache::drawCopy(Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination, std::uint8_t r,
                           std::uint8_t g, std::uint8_t b, std::uint8_t alpha) {
    if (!sprite || !sprite->texture || !destination || sprite->scaleMode != SDL_SCALEMODE_LINEAR ||
        drawsMaterial(*sprite))
        return false;
    // What the plain draw draws from: level 0, its place on the texture.
    if (!sprite->levels.empty() &&
        spriteLevel(renderer, *sprite, source ? source->w : sprite->source.w, destination) != 0)
        return false;
    if (sprite->owner && sprite->atlasPage >= 0)
        sprite->owner->flushPage(sprite->atlasPage);
    if (sprite->owner && sprite->sharedPage)
        sprite->owner->prepareShared(*sprite);
    SDL_FRect from = sprite->source;
    if (source)
        from = {sprite->source.x + source->x, sprite->source.y + source->y, source->w, source->h};
    if (sprite->sharedPage)
        from = insetHalfTexel(from, sprite->source);
    return scaledCopies.draw(sprite->texture, from, *destination, r, g, b, alpha);
}

void SpriteCache::drawMaterial(Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination,
                               std::uint8_t value) {
    // Pixels still staged for the sprite's atlas page reach it first.
    if (sprite->owner && sprite->atlasPage >= 0)
        sprite->owner->flushPage(sprite->atlasPage);
    if (sprite->owner && sprite->sharedPage)
        sprite->owner->prepareShared(*sprite);
    const bool ownPlane = sprite->planeTexture == nullptr;
    const float w = ownPlane ? sprite->source.w / 2 : sprite->source.w;
    const float h = sprite->source.h;
    GpuRenderState* state = ownPlane ? materialState : sprite->planeState;
    const int level = spriteLevel(renderer, *sprite, source ? source->w : w, destination);

    SDL_Texture* texture = sprite->texture;
    float cornerX = sprite->source.x, cornerY = sprite->source.y, sizeW = w, sizeH = h;
    float planeX = sprite->planeRect[0], planeY = sprite->planeRect[1];
    int scaleMode = sprite->scaleMode;
    SDL_FRect from = source ? SDL_FRect{cornerX + source->x, cornerY + source->y, source->w, source->h}
                            : SDL_FRect{cornerX, cornerY, w, h};
    if (level > 0) {
        const SpriteLevel& l = sprite->levels[static_cast<std::size_t>(level - 1)];
        if (!l.texture)
            return;
        texture = l.texture;
        cornerX = l.rect.x;
        cornerY = l.rect.y;
        sizeW = ownPlane ? l.rect.w / 2 : l.rect.w;
        sizeH = l.rect.h;
        planeX = l.planeX;
        planeY = l.planeY;
        scaleMode = SDL_SCALEMODE_LINEAR;
        if (source && w > 0 && h > 0) {
            const float sx = sizeW / w, sy = sizeH / h;
            from = {cornerX + source->x * sx, cornerY + source->y * sy, source->w * sx, source->h * sy};
        } else {
            from = {cornerX, cornerY, sizeW, sizeH};
        }
        if (texture != sprite->texture) {
            Uint8 r = 255, g = 255, b = 255, a = 255;
            SDL_GetTextureColorMod(sprite->texture, &r, &g, &b);
            SDL_GetTextureAlphaMod(sprite->texture, &a);
            SDL_SetTextureColorMod(texture, r, g, b);
            SDL_SetTextureAlphaMod(texture, a);
        }
    }
    float textureW = 0, textureH = 0;
    SDL_GetTextureSize(texture, &textureW, &textureH);

    float block[40] = {};
    for (int slot = 0; slot < 7; ++slot) {
        const std::uint8_t* c = sprite->colours->colour(slot);
        block[slot * 4] = c[0];
        block[slot * 4 + 1] = c[1];
        block[slot * 4 + 2] = c[2];
    }
    block[28] = scaleMode != 0 ? 1.0f : 0.0f;
    block[29] = sizeW;
    block[30] = sizeH;
    block[31] = value;
    block[32] = cornerX;
    block[33] = cornerY;
    block[34] = textureW;
    block[35] = textureH;
    std::uint32_t size = 144;
    if (!ownPlane) {
        block[36] = planeX;
        block[37] = planeY;
        size = 160;
    }
    SDL_SetTextureScaleMode(texture, static_cast<SDL_ScaleMode>(scaleMode));
    setRenderStateUniforms(state, 0, block, size);
    bindRenderState(renderer, state);
    renderTexture(renderer, texture, &from, destination);
    bindRenderState(renderer, nullptr);
}

void SpriteCache::drawTinted(Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination,
                             std::uint8_t tintKind) {
    if (sprite && sprite->texture && drawsMaterial(*sprite)) {
        draw(sprite, source, destination, tintKind);
        return;
    }
    if (tintKind != 0 && tintState && sprite && sprite->texture) {
        const float block[4] = {static_cast<float>(tintKind), 0, 0, 0};
        setRenderStateUniforms(tintState, 0, block, sizeof block);
        bindRenderState(renderer, tintState);
        drawSprite(renderer, sprite, source, destination);
        bindRenderState(renderer, nullptr);
        return;
    }
    draw(sprite, source, destination, 0);
}

} // namespace qorsdl

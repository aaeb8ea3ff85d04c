#pragma once

#include "qorsdl/src/draw/colour_set.h"

#include <SDL3/SDL.h>

#include <optional>
#include <vector>

namespace qorsdl {

class SpriteCache;
// A render state of the GPU layer (a shader with its uniforms); only ever
// held here, never made.
struct GpuRenderState;

// A smaller version of an HD image.
struct SpriteLevel {
    SDL_Texture* texture = nullptr;
    SDL_FRect rect{}; // on that texture
    float planeX = 0;
    float planeY = 0;
};

// A cached image ready to draw: always with the stock image's size and
// drawing offsets, also when its pixels are larger. Pointers to sprites are
// looked up again every frame.
struct Sprite {
    SDL_Texture* texture = nullptr;
    float width = 0;
    float height = 0;
    float offsetX = 0;
    float offsetY = 0;
    std::optional<ColourSet> colours;
    bool hd = false;
    std::vector<SpriteLevel> levels; // level 1 first
    SDL_FRect source{};              // the image on its texture
    int scaleMode = 0;               // an SDL_ScaleMode; callers set it before drawing
    SpriteCache* owner = nullptr;    // flushes pending pixels of a shared page before drawing
    int atlasPage = -1;
    bool sharedPage = false; // no border of its own: linear scaling insets the source
    int bc7Page = -1;        // the shared page it lies on, stamped when drawn
    GpuRenderState* planeState = nullptr;
    SDL_GPUTexture* planeTexture = nullptr;
    float planeRect[4] = {0, 0, 0, 0};
};

// The plain draw: the level that suits the drawn size, the sprite's scale
// mode, and the half-texel inset on shared pages. `source` is relative to the
// image (null: all of it).
void drawSprite(SDL_Renderer* renderer, Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination);

// The level to draw an HD sprite from (0 the sprite itself, L levels[L - 1])
// for a source width drawn into the destination at the renderer's scale.
int spriteLevel(SDL_Renderer* renderer, const Sprite& sprite, float sourceWidth, const SDL_FRect* destination);

// The source rectangle moved half a texel inside the image's region at the
// region's edges, so that linear scaling does not sample a neighbour.
SDL_FRect insetHalfTexel(SDL_FRect source, const SDL_FRect& region);

} // namespace qorsdl

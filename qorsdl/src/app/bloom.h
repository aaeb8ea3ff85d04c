#pragma once

// The bloom layer: three cached quarter-size render targets through which
// glowing sprites and effects are blurred and laid over the picture. It
// borrows the blur and bright render states of the GPU shader set and owns
// its textures. Main thread only.

#include <SDL3/SDL.h>

#include <cstdint>

namespace qorsdl {

struct GpuRenderState;

class Bloom {
public:
    Bloom(GpuRenderState* blurState, GpuRenderState* brightState, float intensity);
    ~Bloom();
    Bloom(const Bloom&) = delete;
    Bloom& operator=(const Bloom&) = delete;

    // Starts the layer for an output of `width` x `height`: the first texture
    // becomes the target, cleared, with the render scale drawing world
    // coordinates at a quarter of the size. False (nothing changed) without
    // the blur state, for an empty output or when a texture can't be made.
    bool begin(SDL_Renderer* renderer, int width, int height);
    // A glowing sprite into the layer through the bright pass, in its glow
    // colour and alpha.
    void drawGlowing(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* source,
                     const SDL_FRect* destination, const SDL_Color& colour, std::uint8_t alpha);
    // A solid sprite darkening the glow behind it by its coverage.
    void drawOccluder(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* source,
                      const SDL_FRect* destination, std::uint8_t alpha);
    // One direction of the blur from `source` into `target`.
    void blurPass(SDL_Renderer* renderer, SDL_Texture* source, SDL_Texture* target, float dx, float dy);
    // Four blur passes, the saved target and scale back, and the blurred
    // layer laid over the picture with the screen blend.
    void finish(SDL_Renderer* renderer);

    float intensity = 0.2f;
    int quarterWidth() const { return quarterW_; }
    int quarterHeight() const { return quarterH_; }

private:
    void destroyTextures();

    GpuRenderState* blurState_ = nullptr;
    GpuRenderState* brightState_ = nullptr;
    SDL_Texture* first_ = nullptr;
    SDL_Texture* second_ = nullptr;
    SDL_Texture* third_ = nullptr;
    int quarterW_ = 0, quarterH_ = 0;
    SDL_Texture* savedTarget_ = nullptr;
    float savedScaleX_ = 1, savedScaleY_ = 1;
};

} // namespace qorsdl

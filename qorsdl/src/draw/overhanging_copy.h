#pragma once

// A scaled copy of a texture that reaches past the edges of its target, on
// the software renderer: SDL makes and clears a surface of the copy's whole
// size for every such copy, scales into it and copies that in. Here the
// scaled picture goes into a texture kept across frames instead, which is
// then copied in unscaled: the same pixels, without a new surface a frame.

#include <SDL3/SDL.h>

namespace qorsdl {

class OverhangingCopy {
public:
    OverhangingCopy() = default;
    ~OverhangingCopy();
    OverhangingCopy(const OverhangingCopy&) = delete;
    OverhangingCopy& operator=(const OverhangingCopy&) = delete;

    // SDL_RenderTexture(renderer, texture, &src, &dst), through the kept
    // texture where the software renderer would scale into a surface of its
    // own (a texture drawn without blending or tint); as SDL_RenderTexture
    // elsewhere.
    void draw(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect& src, const SDL_FRect& dst);
    void reset();

private:
    friend struct OverhangingCopyTestAccess;
    SDL_Texture* scaled_ = nullptr;
    unsigned kept_ = 0; // copies that went through the kept texture
};

} // namespace qorsdl

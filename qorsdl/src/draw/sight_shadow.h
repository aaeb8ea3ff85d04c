#pragma once

// The shadow of the line of sight: everything outside the visibility
// polygon turns black over the current render target. The polygon is filled
// into a render-target texture of twice the target's size (the linear
// scaling softens its steps; or of the target's own size) by the even-odd rule, optionally darkened
// gradually along the edges where the outline jumps between occluders, and
// laid over the target with a multiply blend.

#include <SDL3/SDL.h>

#include <cstdint>
#include <span>
#include <vector>

namespace qorsdl {

// An edge of the polygon where the outline jumps, with the unit normal
// pointing into the polygon (absolute world pixels).
struct ShadowEdge {
    std::int32_t px = 0, py = 0, qx = 0, qy = 0;
    std::int32_t dirX = 0, dirY = 0;
};

// What one frame's shadow is drawn from: the camera the sight was built
// with (centre, zoom, output size), the eye, the polygon's vertices as x, y
// pairs and its jump edges, all in world pixels.
struct ShadowInput {
    float cameraX = 0, cameraY = 0, zoom = 1;
    std::int32_t outputWidth = 0, outputHeight = 0;
    float eyeX = 0, eyeY = 0;
    std::span<const float> polygon;
    std::span<const ShadowEdge> breaks;
    bool softEdge = false;
    // The shadow texture's size over the target's: 2 softens the outline's
    // steps through the linear scaling; 1 draws it once at the target's size,
    // laid over it without scaling (what a renderer without a GPU affords).
    std::int32_t supersample = 2;
};

// The texture the shadow is drawn through, kept across frames and made
// again only when the target's size changes.
class ShadowTexture {
public:
    ShadowTexture() = default;
    ~ShadowTexture();
    ShadowTexture(const ShadowTexture&) = delete;
    ShadowTexture& operator=(const ShadowTexture&) = delete;

    SDL_Texture* texture() const { return texture_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    // A texture of that size, kept or made; null when SDL refuses it (the
    // next call tries again).
    SDL_Texture* ensure(SDL_Renderer* renderer, std::int32_t width, std::int32_t height);
    void reset();

    // Whether the texture holds the shadow of these inputs over that area;
    // `remember` records that it now does.
    bool holds(const ShadowInput& input, const SDL_Rect& area) const;
    void remember(const ShadowInput& input, const SDL_Rect& area);

private:
    friend struct ShadowTextureTestAccess;
    // What the texture's picture was drawn from, to tell whether the next
    // frame's shadow is the same one.
    struct Drawn {
        float cameraX = 0, cameraY = 0, zoom = 0;
        std::int32_t outputWidth = 0, outputHeight = 0;
        float eyeX = 0, eyeY = 0;
        std::vector<float> polygon;
        std::vector<ShadowEdge> breaks;
        bool softEdge = false;
        SDL_Rect area{0, 0, 0, 0};
    };
    SDL_Texture* texture_ = nullptr;
    std::int32_t width_ = 0, height_ = 0;
    std::uint32_t creations_ = 0;
    std::uint32_t drawings_ = 0; // pictures drawn into the texture
    bool holding_ = false;
    Drawn drawn_;
};

// Darkens the current target outside the polygon; draws nothing for fewer
// than three vertices or when no texture can be had this frame.
void drawShadow(SDL_Renderer* renderer, ShadowTexture& shadow, const ShadowInput& input);

} // namespace qorsdl

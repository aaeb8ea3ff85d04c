#pragma once

// Dear ImGui's triangles over its font atlas (lines, rings, rounded corners,
// glyphs that are not pixel-aligned) drawn straight into the software
// renderer's window surface, with the pixels SDL's own rasterizer gives them:
// corners cut to whole pixels, pixel centres sampled, the top-left rule, the
// nearest texel and colour by barycentric weights, colours modulated and
// blended in 8-bit steps. It steps each weight's quotient along the row
// rather than dividing at every pixel, which is where SDL's time goes.

#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstdint>
#include <functional>

namespace qorsdl::editor {

// RGBA bytes, `width` x `height`, rows `width * 4` bytes apart.
struct SoftTexture {
    const std::uint8_t* pixels = nullptr;
    int width = 0, height = 0;
};

// Draws through the renderer, the queue run before it returns.
using RendererDraw = std::function<void(const ImDrawIdx* idx, unsigned count)>;

// Draws `count` indices (whole triangles) of `idx` over `vtx` into `surface`
// (XRGB8888) within `clip`, blended as SDL_BLENDMODE_BLEND. The pairs of
// triangles SDL's software renderer takes for a rectangle (it copies those)
// go through `throughRenderer`, in their place in the order. False, with nothing
// drawn, where a triangle falls outside what it takes on (texture
// coordinates outside 0..1, corners far off the surface), for SDL to draw.
// Fills `rect` within `clip` of `surface` (XRGB8888) with an RGBA colour
// (Dear ImGui's packing) blended as SDL_BLENDMODE_BLEND, the pixels SDL's
// blended rectangle fill gives. False, with nothing drawn, for a surface of
// another format or one that cannot be locked.
bool fillSoftRect(SDL_Surface* surface, const SDL_Rect& clip, const SDL_Rect& rect, ImU32 colour);

bool drawSoftTriangles(SDL_Surface* surface, const SDL_Rect& clip, const SoftTexture& texture, const ImDrawVert* vtx,
                       const ImDrawIdx* idx, unsigned count, const RendererDraw& throughRenderer);

} // namespace qorsdl::editor

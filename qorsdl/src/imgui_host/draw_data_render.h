#pragma once

// Dear ImGui's draw data on an SDL renderer: a digest that tells whether a
// frame draws what the one before it did, so that a still interface need
// not be drawn and presented again; and the drawing itself, which on SDL's
// software renderer copies and fills the pixel-aligned rectangles (nearly
// every glyph, frame and fill) rather than rasterizing them as triangles.

#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qorsdl::editor {

// A digest of everything the draw data draws: the display, each list's
// vertices, indices and commands with their textures and clip rectangles.
// A texture of Dear ImGui's own that waits for an upload, or a command with
// a callback of its own, makes the digest differ from every other frame's
// (the frame counter is mixed in).
std::uint64_t drawDataDigest(const ImDrawData* drawData);

// Draws the draw data as Dear ImGui's SDL renderer backend does (its
// textures' updates first), with the same pixels. On the software renderer
// a quad whose corners sit on whole pixels, of one colour, is a fill where
// it samples the atlas's white pixel and a copy where it maps its texels
// one to one; the rest goes as triangles, in the draw order, those over the
// font atlas drawn into the window's surface (soft_triangles.h).
void renderDrawData(ImDrawData* drawData, SDL_Renderer* renderer);

// What the last renderDrawData drew: rectangles, and triangles left as they
// were, of which `softTriangles` went straight into the window's surface.
struct DrawDataCounts {
    std::size_t fills = 0, copies = 0, triangles = 0, softTriangles = 0;
};
DrawDataCounts lastDrawDataCounts();

// The frames of one window on the software renderer, whose window surface
// keeps its pixels from frame to frame: each frame redraws, over the
// background, only the rectangles where a draw list changed (its vertices,
// commands, textures, or a texture's pixels), with every list that reaches
// into them clipped to them, which gives there the pixels a whole draw gives.
// Other renderers, and a frame of another size or another count of lists,
// are drawn whole.
class KeptFrame {
public:
    // The version of a texture's pixels where the caller keeps one; none for
    // a texture whose pixels may change at any time (the lists drawing it are
    // drawn every frame). Dear ImGui's own textures are known to the host.
    using TextureVersion = std::function<std::optional<std::uint64_t>(ImTextureID)>;

    void draw(ImDrawData* drawData, SDL_Renderer* renderer, SDL_Color background, const TextureVersion& version);
    // The next frame is drawn whole (the window's pixels were lost or drawn over).
    void forget() { lists_.clear(); }
    // The share of the window the last frame redrew, 0 to 1.
    double lastRedrawn() const { return lastRedrawn_; }

private:
public:
    // A list as it was drawn: its digest and bounds, and a copy of what it
    // drew, for telling where the next frame's list draws otherwise.
    struct ListState {
        struct Command {
            ImVec4 clip{};
            std::uintptr_t texture = 0;
            std::uint64_t version = 0;
            unsigned vtxOffset = 0, idxOffset = 0, count = 0;
        };
        std::uint64_t digest = 0;
        SDL_Rect bounds{};
        std::vector<ImDrawVert> vertices;
        std::vector<ImDrawIdx> indices;
        std::vector<Command> commands;
    };

private:
    std::vector<ListState> lists_;
    int width_ = 0, height_ = 0;
    double lastRedrawn_ = 1;
};

} // namespace qorsdl::editor

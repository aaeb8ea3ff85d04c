#pragma once

// A small ring drawn once into a texture and laid over the map as one image
// per ring: zoomed out, a thousand selected objects' rings at the smallest
// size, each a dozen thick line segments, were most of a frame's triangles
// on the software renderer, where an image is a copy.

#include <SDL3/SDL.h>
#include <imgui.h>

#include <vector>

namespace qorsdl::editor {

class RingImages {
public:
    RingImages() = default;
    ~RingImages() { release(); }
    RingImages(const RingImages&) = delete;
    RingImages& operator=(const RingImages&) = delete;

    // A ring of this radius and thickness about `centre`, in `colour`:
    // false, with nothing drawn, where no image can be made (no renderer,
    // a size past what it keeps), for the caller to draw it as lines.
    bool draw(ImDrawList* draw, SDL_Renderer* renderer, ImVec2 centre, float radius, float thickness, ImU32 colour);
    void release();

private:
    struct Ring {
        SDL_Texture* texture = nullptr;
        float radius = 0, thickness = 0;
        ImU32 colour = 0;
        int side = 0;
    };
    // The last few sizes and colours asked for, the latest last.
    std::vector<Ring> rings_;
    SDL_Renderer* renderer_ = nullptr;
};

} // namespace qorsdl::editor

#pragma once

// The light of a live game's picture: the application's light grid, built
// once a frame from the client's world, the map and the effects, and handed
// to the map view and the effects through the map view's light interface.

#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/map_view/view_interfaces.h"

namespace qorsdl {

class App;

// The part of the world a camera shows, as the light grid takes it.
LightView lightView(const Camera& camera);

// The light grid as the map view and the effects ask it: grid cells
// multiplied into the floor, or the per-pixel light map on the GPU.
class GridLighting final : public MapLighting {
public:
    explicit GridLighting(LightGrid& grid) : grid_(grid) {}
    std::uint32_t lightAt(float x, float y) const override { return grid_.lightAt(x, y); }
    bool gpuLight() const override { return grid_.perPixel(); }
    void cpuLightPass(SDL_Renderer* renderer, const Camera& camera) const override;
    void gpuLightPass(SDL_Renderer* renderer, const Camera& camera) const override;

private:
    LightGrid& grid_;
};

// The frame's light while the light switch is on and a live game shows a
// map: the grid is made on first use (with the per-pixel resources the
// settings hand out) and rebuilt for the camera at game time `time`. Null
// otherwise.
LightGrid* buildFrameLight(App& app, const Camera& camera, double time);

} // namespace qorsdl

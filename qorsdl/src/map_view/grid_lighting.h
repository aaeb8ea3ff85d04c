#pragma once

// The light grid as the map view asks for its light, shared by the game's
// picture and the map editor's; and the map's own lights at a frame, which
// both hand the grid.

#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/map_view/view_interfaces.h"

#include <set>
#include <vector>

namespace qorsdl {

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

// The view's enabled map lights evaluated at a frame, in the view's order.
// `staticOnly` leaves out the lights that move, which a live game's host
// sends itself; `skip` names extents whose light is replaced.
void appendMapLights(const MapView& view, int frame, bool staticOnly, const std::set<std::uint32_t>* skip,
                     std::vector<LightSource>& out);

} // namespace qorsdl

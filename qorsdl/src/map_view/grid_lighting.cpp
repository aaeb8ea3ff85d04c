#include "qorsdl/src/map_view/grid_lighting.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

LightView lightView(const Camera& camera) {
    return LightView{camera.x, camera.y, camera.zoom, camera.width, camera.height};
}

void GridLighting::cpuLightPass(SDL_Renderer* renderer, const Camera& camera) const {
    grid_.drawGrid(renderer, lightView(camera));
}

void GridLighting::gpuLightPass(SDL_Renderer* renderer, const Camera& camera) const {
    grid_.drawLightMap(renderer, lightView(camera));
}

void appendMapLights(const MapView& view, int frame, bool staticOnly, const std::set<std::uint32_t>* skip,
                     std::vector<LightSource>& out) {
    for (const auto& light : view.lights_) {
        if (!light.enabled)
            continue;
        if (staticOnly && (!light.isStatic || (skip && skip->count(light.extent))))
            continue;
        const auto s = view.lightState(light, frame);
        LightSource l;
        l.x = s.x;
        l.y = s.y;
        l.intensity = std::isnan(s.intensity) ? 0 : std::min(s.intensity, 63.0f);
        l.red = s.colour[0];
        l.green = s.colour[1];
        l.blue = s.colour[2];
        l.negative = s.anti ? 1 : 0;
        l.flicker = s.flicker ? 1 : 0;
        l.id = s.id;
        l.direction = s.direction;
        l.penumbra = s.penumbra;
        l.directional = s.directed && (!light.cone || s.coneValid) ? 1 : 0;
        out.push_back(l);
    }
}

} // namespace qorsdl

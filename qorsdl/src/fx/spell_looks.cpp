#include "qorsdl/src/fx/spell_looks.h"

#include <cmath>

namespace qorsdl {
namespace {

SpellFxGpu& installed() {
    static SpellFxGpu gpu;
    return gpu;
}

} // namespace

const SpellFxGpu& spellFxGpu() {
    return installed();
}

void setSpellFxGpu(const SpellFxGpu& gpu) {
    installed() = gpu;
}

bool spellBarrierAvailable() {
    const SpellFxGpu& g = installed();
    return g.texture && g.barrier && g.setState;
}

bool spellPuffAvailable() {
    const SpellFxGpu& g = installed();
    return g.texture && g.puff && g.setState;
}

void drawShieldBarrier(SDL_Renderer* renderer, const Camera& camera, SDL_FPoint centre, float radius, float u, float v,
                       float seconds) {
    const SpellFxGpu& gpu = installed();
    if (!spellBarrierAvailable() || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius))
        return;
    const SDL_FPoint c = worldToScreen(camera, centre.x, centre.y);
    const float e = radius * camera.zoom;
    const SDL_FColor f{90 / 255.0f, 190 / 255.0f, 1.0f, 1.0f};
    const SDL_Vertex vertices[4] = {{{c.x - e, c.y - e}, f, {u, v}},
                                    {{c.x + e, c.y - e}, f, {u + 0.999f, v}},
                                    {{c.x + e, c.y + e}, f, {u + 0.999f, v + 0.999f}},
                                    {{c.x - e, c.y + e}, f, {u, v + 0.999f}}};
    const float params[4] = {seconds, 0, 0, 0};
    if (gpu.setUniforms)
        gpu.setUniforms(gpu.barrier, params, sizeof params);
    SDL_SetTextureBlendMode(gpu.texture, SDL_BLENDMODE_ADD);
    gpu.setState(renderer, gpu.barrier);
    if (gpu.renderGeometry)
        gpu.renderGeometry(renderer, gpu.texture, vertices, 4, kQuadIndices.data(), 6);
    else
        SDL_RenderGeometry(renderer, gpu.texture, vertices, 4, kQuadIndices.data(), 6);
    gpu.setState(renderer, nullptr);
}

} // namespace qorsdl

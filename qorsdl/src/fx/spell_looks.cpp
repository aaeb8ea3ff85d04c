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
    const SoftQuad quad = seededQuad(worldToScreen(camera, centre.x, centre.y), radius * camera.zoom,
                                     SDL_FColor{90 / 255.0f, 190 / 255.0f, 1.0f, 1.0f}, u, v);
    const float params[4] = {seconds, 0, 0, 0};
    if (gpu.setUniforms)
        gpu.setUniforms(gpu.barrier, params, sizeof params);
    drawThrough(gpu, renderer, gpu.barrier, SDL_BLENDMODE_ADD, quad.data(), 4, kQuadIndices.data(), 6);
}

} // namespace qorsdl

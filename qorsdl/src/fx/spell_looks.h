#pragma once

// The HD spell looks: the process-wide GPU resources that "HD Spell FX"
// hands out (the effects texture and the puff, barrier and ripple render
// states), and the shader-drawn spherical shield. Main thread only.

#include "qorsdl/src/fx/soft_shapes.h"

#include <SDL3/SDL.h>

#include <cstdint>

namespace qorsdl {

// Set by the display options while "HD Spell FX" is on and the shaders are
// loaded; all null otherwise (the stock looks). Drawn through the same hooks
// as the smooth set.
struct SpellFxGpu : FxDrawHooks {
    GpuRenderState* puff = nullptr;
    GpuRenderState* barrier = nullptr;
    GpuRenderState* ripple = nullptr;
};
const SpellFxGpu& spellFxGpu();
// Installs the resources (an empty record: the stock looks).
void setSpellFxGpu(const SpellFxGpu& gpu);
// The shield bubble and the cloud puffs of the HD looks can be drawn.
bool spellBarrierAvailable();
bool spellPuffAvailable();

// The spherical shield's bubble: a quad of half-size `radius` (world units)
// about `centre`, its cell (u, v) the per-object seed of the shader, and the
// shader's clock in seconds. Nothing without the barrier state.
void drawShieldBarrier(SDL_Renderer* renderer, const Camera& camera, SDL_FPoint centre, float radius, float u, float v,
                       float seconds);

} // namespace qorsdl

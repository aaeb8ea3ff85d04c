#pragma once

// One puff quad for the puff shader: the shader makes the cloud's shape from
// the texture coordinates' whole part (a per-puff seed) and fraction.

#include "qorsdl/src/fx/soft_shapes.h"

#include <cstdint>

namespace qorsdl {

// The puff state is there: puffs are drawn (else they are booms or nothing).
bool puffShaderAvailable();

// Nothing without a puff state (the smooth set's, else the HD spell looks').
void drawPuff(SDL_Renderer* renderer, const Camera& camera, PackedColour colour, std::uint32_t seed, float x, float y,
              float radius);

} // namespace qorsdl

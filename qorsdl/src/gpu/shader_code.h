#pragma once

// The SPIR-V code compiled into the program: the 19 entries of the effect
// shader table and the render-state layer's own vertex stage.

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

namespace qorsdl {

struct ShaderCode {
    const std::uint8_t* code = nullptr;
    std::size_t size = 0;
};

inline constexpr int kShaderCodeCount = 19;

// Entry `index` for `format`: SPIR-V only; nothing (null, 0) for any other
// format or an index outside 0..18.
ShaderCode shaderCode(int index, SDL_GPUShaderFormat format);
// The layer's vertex stage (position in normalised device coordinates,
// colour, texture coordinate).
ShaderCode layerVertexCode();
// The name of a table entry ("material", "fx_light", ...), or "" outside it.
const char* shaderName(int index);

} // namespace qorsdl

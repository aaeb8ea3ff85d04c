#include "qorsdl/src/gpu/shader_code.h"

#include <array>

namespace qorsdl {
namespace {

#include "bloom_blur.spv.h"
#include "bloom_bright.spv.h"
#include "fx_barrier.spv.h"
#include "fx_disc.spv.h"
#include "fx_glow.spv.h"
#include "fx_glowline.spv.h"
#include "fx_light.spv.h"
#include "fx_puff.spv.h"
#include "fx_rect.spv.h"
#include "fx_ripple.spv.h"
#include "gamma.spv.h"
#include "layer_vert.spv.h"
#include "material.spv.h"
#include "material_split.spv.h"
#include "pending.spv.h"
#include "view3d_glow.spv.h"
#include "view3d_recolour.spv.h"
#include "view3d_textured.spv.h"
#include "view3d_vert.spv.h"
#include "weather.spv.h"

template <std::size_t N>
ShaderCode codeOf(const std::uint32_t (&words)[N]) {
    return {reinterpret_cast<const std::uint8_t*>(words), N * sizeof(std::uint32_t)};
}

struct Entry {
    const char* name;
    ShaderCode code;
};

const std::array<Entry, kShaderCodeCount>& table() {
    // The 3D view's depth pass takes entries 15 to 18: its texture,
    // recolour, glow and vertex shaders.
    static const std::array<Entry, kShaderCodeCount> entries = {{
        {"material", codeOf(spirv_material)},
        {"material_split", codeOf(spirv_material_split)},
        {"fx_disc", codeOf(spirv_fx_disc)},
        {"fx_rect", codeOf(spirv_fx_rect)},
        {"fx_glow", codeOf(spirv_fx_glow)},
        {"fx_glowline", codeOf(spirv_fx_glowline)},
        {"fx_puff", codeOf(spirv_fx_puff)},
        {"fx_barrier", codeOf(spirv_fx_barrier)},
        {"fx_ripple", codeOf(spirv_fx_ripple)},
        {"bloom_blur", codeOf(spirv_bloom_blur)},
        {"bloom_bright", codeOf(spirv_bloom_bright)},
        {"fx_light", codeOf(spirv_fx_light)},
        {"gamma", codeOf(spirv_gamma)},
        {"pending", codeOf(spirv_pending)},
        {"weather", codeOf(spirv_weather)},
        {"view3d_textured", codeOf(spirv_view3d_textured)},
        {"view3d_recolour", codeOf(spirv_view3d_recolour)},
        {"view3d_glow", codeOf(spirv_view3d_glow)},
        {"view3d_vertex", codeOf(spirv_view3d_vert)},
    }};
    return entries;
}

} // namespace

ShaderCode shaderCode(int index, SDL_GPUShaderFormat format) {
    if (format != SDL_GPU_SHADERFORMAT_SPIRV || index < 0 || index >= kShaderCodeCount)
        return {};
    return table()[static_cast<std::size_t>(index)].code;
}

ShaderCode layerVertexCode() {
    return codeOf(spirv_layer_vert);
}

const char* shaderName(int index) {
    if (index < 0 || index >= kShaderCodeCount)
        return "";
    return table()[static_cast<std::size_t>(index)].name;
}

} // namespace qorsdl

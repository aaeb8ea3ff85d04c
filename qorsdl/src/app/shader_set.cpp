// The GPU shader set in the application: made right after the sprite cache,
// handed to the sprite cache, the light grid and the effects as the settings
// say, and released before the renderer.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/spell_fx_resources.h"

#include "qorsdl/src/fx/soft_shapes.h"
#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/lighting/light_grid.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

// The effects draw between plain draws of the renderer: a batch is recorded
// as soon as its state is let go, so what the renderer draws next lands over
// it.
void setEffectState(SDL_Renderer* renderer, GpuRenderState* state) {
    bindRenderState(renderer, state);
    if (!state)
        flushRenderStates(renderer);
}

void setEffectUniforms(GpuRenderState* state, const void* data, std::uint32_t size) {
    setRenderStateUniforms(state, 0, data, size);
}

SDL_Texture* makeWhiteTexture(SDL_Renderer* renderer) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (!t)
        return nullptr;
    const std::uint8_t white[4] = {255, 255, 255, 255};
    SDL_UpdateTexture(t, nullptr, white, 4);
    return t;
}

} // namespace

void App::makeShaderSet() {
    if (!process.renderer)
        return;
    process.shaders = GpuShaders::create(process.renderer);
    if (!process.shaders)
        return;
    process.whiteTexture = makeWhiteTexture(process.renderer);
    if (!process.whiteTexture)
        logLine(fmt::format("gpu: white texture: {}", SDL_GetError()));
    else if (process.shaders->weather)
        game.weather = std::make_unique<Weather>(process.shaders->weather, process.whiteTexture);
    if (process.sprites) {
        process.sprites->materialState = process.shaders->material;
        process.sprites->materialShader = process.shaders->materialSplit;
        process.sprites->tintState = process.shaders->pending;
    }
}

void App::releaseShaderSet() {
    game.weather.reset();
    game.weatherRunning = false;
    setEffectGpu({});
    setSpellFxGpu({});
    process.lightState = nullptr;
    if (process.sprites) {
        process.sprites->materialState = nullptr;
        process.sprites->materialShader = nullptr;
        process.sprites->tintState = nullptr;
    }
    process.frameTargets.reset();
    process.shaders.reset();
    if (process.whiteTexture) {
        SDL_DestroyTexture(process.whiteTexture);
        process.whiteTexture = nullptr;
    }
    if (process.renderer)
        releaseGpuLayer(process.renderer);
}

void Process::handLightResources(LightGrid& grid) const {
    grid.lightState = lightState;
    grid.whiteTexture = lightState ? whiteTexture : nullptr;
}

namespace {

// The hooks both effect sets draw through: the white texture and the GPU
// layer's state, uniform and geometry calls.
void fillDrawHooks(FxDrawHooks& g, const Process& process) {
    g.texture = process.whiteTexture;
    g.setState = setEffectState;
    g.setUniforms = setEffectUniforms;
    g.renderGeometry = renderGeometry;
}

} // namespace

EffectGpu effectResources(const Process& process) {
    EffectGpu g;
    if (!process.shaders || !process.whiteTexture)
        return g;
    fillDrawHooks(g, process);
    g.disc = process.shaders->fxDisc;
    g.rect = process.shaders->fxRect;
    g.glow = process.shaders->fxGlow;
    g.glowLine = process.shaders->fxGlowline;
    g.puff = process.shaders->fxPuff;
    return g;
}

SpellFxGpu spellFxResources(const Process& process) {
    SpellFxGpu g;
    if (!process.shaders || !process.whiteTexture)
        return g;
    fillDrawHooks(g, process);
    g.puff = process.shaders->fxPuff;
    g.barrier = process.shaders->fxBarrier;
    g.ripple = process.shaders->fxRipple;
    return g;
}

} // namespace qorsdl

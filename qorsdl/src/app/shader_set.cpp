// The GPU shader set in the application: made right after the sprite cache,
// handed to the sprite cache, the light grid and the effects as the settings
// say, and released before the renderer.
#include "qorsdl/src/app/app.h"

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
    if (!renderer)
        return;
    shaders = GpuShaders::create(renderer);
    if (!shaders)
        return;
    whiteTexture = makeWhiteTexture(renderer);
    if (!whiteTexture)
        logLine(fmt::format("gpu: white texture: {}", SDL_GetError()));
    else if (shaders->weather)
        weather = std::make_unique<Weather>(shaders->weather, whiteTexture);
    if (sprites) {
        sprites->materialState = shaders->material;
        sprites->materialShader = shaders->materialSplit;
        sprites->tintState = shaders->pending;
    }
}

void App::releaseShaderSet() {
    weather.reset();
    weatherRunning = false;
    setEffectGpu({});
    lightState = nullptr;
    if (sprites) {
        sprites->materialState = nullptr;
        sprites->materialShader = nullptr;
        sprites->tintState = nullptr;
    }
    frameTargets.reset();
    shaders.reset();
    if (whiteTexture) {
        SDL_DestroyTexture(whiteTexture);
        whiteTexture = nullptr;
    }
    if (renderer)
        releaseGpuLayer(renderer);
}

void App::handLightResources(LightGrid& grid) const {
    grid.lightState = lightState;
    grid.whiteTexture = lightState ? whiteTexture : nullptr;
}

EffectGpu effectResources(const App& app) {
    EffectGpu g;
    if (!app.shaders || !app.whiteTexture)
        return g;
    g.texture = app.whiteTexture;
    g.disc = app.shaders->fxDisc;
    g.rect = app.shaders->fxRect;
    g.glow = app.shaders->fxGlow;
    g.glowLine = app.shaders->fxGlowline;
    g.puff = app.shaders->fxPuff;
    g.setState = setEffectState;
    g.setUniforms = setEffectUniforms;
    g.renderGeometry = renderGeometry;
    return g;
}

} // namespace qorsdl

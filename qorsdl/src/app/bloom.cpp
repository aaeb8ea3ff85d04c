#include "qorsdl/src/app/bloom.h"

#include "qorsdl/src/gpu/render_state.h"

#include <algorithm>

namespace qorsdl {
namespace {

// The three blend modes, composed once for the program's life.
SDL_BlendMode additiveKeepAlpha() {
    static const SDL_BlendMode mode =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    return mode;
}

SDL_BlendMode occluding() {
    static const SDL_BlendMode mode =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    return mode;
}

SDL_BlendMode screen() {
    static const SDL_BlendMode mode =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    return mode;
}

// Our render states draw only into 32-bit RGBA targets, so every layer is one.
SDL_Texture* makeBloomTexture(SDL_Renderer* renderer, int width, int height) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (t)
        SDL_SetTextureScaleMode(t, SDL_SCALEMODE_LINEAR);
    return t;
}

// One draw through a render state, recorded before anything else draws.
void drawThrough(SDL_Renderer* renderer, GpuRenderState* state, SDL_Texture* texture, const SDL_FRect* source,
                 const SDL_FRect* destination) {
    bindRenderState(renderer, state);
    renderTexture(renderer, texture, source, destination);
    bindRenderState(renderer, nullptr);
    flushRenderStates(renderer);
}

SDL_BlendMode blendModeOf(SDL_Texture* texture) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (!SDL_GetTextureBlendMode(texture, &mode))
        mode = SDL_BLENDMODE_BLEND;
    return mode;
}

} // namespace

Bloom::Bloom(GpuRenderState* blurState, GpuRenderState* brightState, float strength)
    : intensity(strength), blurState_(blurState), brightState_(brightState) {}

Bloom::~Bloom() {
    destroyTextures();
}

void Bloom::destroyTextures() {
    for (SDL_Texture** t : {&first_, &second_, &third_}) {
        if (*t)
            SDL_DestroyTexture(*t);
        *t = nullptr;
    }
    quarterW_ = quarterH_ = 0;
}

bool Bloom::begin(SDL_Renderer* renderer, int width, int height) {
    if (!blurState_ || !renderer || width <= 0 || height <= 0)
        return false;
    const int qw = width < 8 ? 1 : width / 4;
    const int qh = height < 8 ? 1 : height / 4;
    if (!first_ || qw != quarterW_ || qh != quarterH_) {
        destroyTextures();
        first_ = makeBloomTexture(renderer, qw, qh);
        second_ = makeBloomTexture(renderer, qw, qh);
        third_ = makeBloomTexture(renderer, qw, qh);
        if (!first_ || !second_ || !third_) {
            destroyTextures();
            return false;
        }
        quarterW_ = qw;
        quarterH_ = qh;
    }
    flushRenderStates(renderer);
    savedTarget_ = SDL_GetRenderTarget(renderer);
    SDL_GetRenderScale(renderer, &savedScaleX_, &savedScaleY_);
    SDL_SetRenderTarget(renderer, first_);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderScale(renderer, static_cast<float>(qw) / static_cast<float>(width),
                       static_cast<float>(qh) / static_cast<float>(height));
    return true;
}

void Bloom::drawGlowing(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* source,
                        const SDL_FRect* destination, const SDL_Color& colour, std::uint8_t alpha) {
    if (!brightState_ || !texture)
        return;
    const SDL_BlendMode saved = blendModeOf(texture);
    SDL_SetTextureBlendMode(texture, additiveKeepAlpha());
    SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(texture, alpha);
    drawThrough(renderer, brightState_, texture, source, destination);
    SDL_SetTextureBlendMode(texture, saved);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
}

void Bloom::drawOccluder(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* source,
                         const SDL_FRect* destination, std::uint8_t alpha) {
    if (!texture)
        return;
    const SDL_BlendMode saved = blendModeOf(texture);
    SDL_SetTextureBlendMode(texture, occluding());
    SDL_SetTextureAlphaMod(texture, alpha);
    renderTexture(renderer, texture, source, destination);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureBlendMode(texture, saved);
}

void Bloom::blurPass(SDL_Renderer* renderer, SDL_Texture* source, SDL_Texture* target, float dx, float dy) {
    SDL_SetRenderTarget(renderer, target);
    SDL_SetRenderScale(renderer, 1, 1);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    const float step[4] = {dx / static_cast<float>(quarterW_), dy / static_cast<float>(quarterH_), 0, 0};
    setRenderStateUniforms(blurState_, 0, step, sizeof step);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    drawThrough(renderer, blurState_, source, nullptr, nullptr);
}

void Bloom::finish(SDL_Renderer* renderer) {
    if (!first_)
        return;
    flushRenderStates(renderer);
    blurPass(renderer, first_, third_, 1, 0);
    blurPass(renderer, third_, second_, 0, 1);
    blurPass(renderer, second_, third_, 1, 0);
    blurPass(renderer, third_, second_, 0, 1);
    SDL_SetRenderTarget(renderer, savedTarget_);
    SDL_SetRenderScale(renderer, savedScaleX_, savedScaleY_);
    const std::uint8_t k = intensity < 0 ? 0 : intensity > 1 ? 255 : static_cast<std::uint8_t>(intensity * 255);
    SDL_SetTextureBlendMode(second_, screen());
    SDL_SetTextureColorMod(second_, k, k, k);
    SDL_RenderTexture(renderer, second_, nullptr, nullptr);
    SDL_SetTextureColorMod(second_, 255, 255, 255);
}

} // namespace qorsdl

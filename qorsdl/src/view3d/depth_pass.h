#pragma once

// The 3D view's GPU depth pass: on the "gpu" renderer the frame's triangles
// are drawn into a colour texture of the output size with a depth texture of
// its own, recorded into the renderer's command buffer after its queued
// drawing, so walls, floors and things hide each other per pixel; the frame
// step then copies the texture onto the screen. Any failure makes that frame
// fall back to the back-to-front draw.

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qorsdl {

struct Sprite;

// The vertex buffer's layout (pitch 40).
struct GpuVertex {
    float x = 0, y = 0, z = 0, w = 1;
    float u = 0, v = 0;
    float r = 1, g = 1, b = 1, a = 1;
};
static_assert(sizeof(GpuVertex) == 40);

// One batch that reaches the GPU.
struct GpuDraw {
    SDL_Texture* texture = nullptr;
    Sprite* sprite = nullptr;
    std::uint32_t first = 0, count = 0;
    std::uint8_t translucent = 0;
    std::uint8_t hd = 0;
    float key = 0;
    std::uint8_t effectKind = 0; // 0 textured, 1 additive glow, 2 blended glow
};

// The recolour shader's uniform block.
struct RecolourUniforms {
    float colours[7][4] = {};
    float size[4] = {};  // 0, picture width, height, alpha cut
    float place[4] = {}; // picture left, top; texture width, height
    float plane[4] = {}; // the classes' left, top, 0, 0
};
static_assert(sizeof(RecolourUniforms) == 160);

class DepthPass {
public:
    static constexpr float kOpaqueCut = 0.5f;
    static constexpr float kTranslucentCut = 0.004f;
    static constexpr std::uint64_t kMinBuffer = 1048576;

    // The pass, or none (logged once) when the renderer cannot carry it.
    static std::unique_ptr<DepthPass> create(SDL_Renderer* renderer);
    // A pass holding no GPU objects, whose every frame falls back: for the
    // emitters' tests, which build what the depth pass would draw.
    static std::unique_ptr<DepthPass> withoutDevice() { return std::unique_ptr<DepthPass>(new DepthPass); }
    ~DepthPass();
    DepthPass(const DepthPass&) = delete;
    DepthPass& operator=(const DepthPass&) = delete;

    bool ensureTargets(SDL_Renderer* renderer, int w, int h);
    bool ensureBuffers(std::uint64_t bytes);
    // The colour target holding the frame, or none to fall back.
    SDL_Texture* render(SDL_Renderer* renderer, int w, int h, const GpuVertex* vertices, std::size_t n,
                        std::vector<GpuDraw>& draws);

    // Opaque textured draws first, translucent ones far to near, blended
    // glows far to near, additive glows last; equal ones keep their order.
    static void sortDraws(std::vector<GpuDraw>& draws);
    // The buffers' size for a need, or 0 when it passes what a GPU buffer
    // can hold.
    static std::uint64_t bufferSizeFor(std::uint64_t bytes);
    // A recoloured sprite's uniforms.
    static RecolourUniforms recolourUniforms(const Sprite& sprite, float textureW, float textureH, float cut);

    SDL_GPUDevice* device = nullptr;
    SDL_GPUShader* vertexShader = nullptr;
    SDL_GPUShader* textureShader = nullptr;
    SDL_GPUShader* recolourShader = nullptr;
    SDL_GPUShader* glowShader = nullptr;
    SDL_GPUGraphicsPipeline* opaqueTextured = nullptr;
    SDL_GPUGraphicsPipeline* opaqueRecoloured = nullptr;
    SDL_GPUGraphicsPipeline* blendedTextured = nullptr;
    SDL_GPUGraphicsPipeline* blendedRecoloured = nullptr;
    SDL_GPUGraphicsPipeline* additiveGlow = nullptr;
    SDL_GPUGraphicsPipeline* blendedGlow = nullptr;
    SDL_GPUSampler* nearestSampler = nullptr;
    SDL_GPUSampler* linearSampler = nullptr;
    SDL_GPUTextureFormat depthFormat = SDL_GPU_TEXTUREFORMAT_INVALID;
    SDL_Texture* colourTarget = nullptr;
    SDL_GPUTexture* depthTarget = nullptr;
    std::int32_t targetW = 0, targetH = 0;
    SDL_GPUBuffer* vertexBuffer = nullptr;
    SDL_GPUTransferBuffer* uploadBuffer = nullptr;
    std::uint64_t capacity = 0;

private:
    DepthPass() = default;
    void releaseTargets();
};

} // namespace qorsdl

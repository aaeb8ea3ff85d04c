// The depth pass's GPU objects and its frame: shaders from the built-in
// table, six pipelines, two samplers, the colour and depth targets of the
// output size and the vertex buffers, recorded into the renderer's own
// command buffer after what the renderer has queued.
#include "qorsdl/src/view3d/depth_pass.h"

#include "qorsdl/src/draw/sprite.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/gpu/gpu_shaders.h"
#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/gpu/shader_code.h"

#include <algorithm>
#include <cstring>

namespace qorsdl {
namespace {

constexpr int kTextureEntry = 15, kRecolourEntry = 16, kGlowEntry = 17, kVertexEntry = 18;

SDL_GPUShader* makeShader(SDL_GPUDevice* device, int entry, SDL_GPUShaderStage stage, std::uint32_t samplers,
                          std::uint32_t uniforms) {
    const ShaderCode code = shaderCode(entry, SDL_GPU_SHADERFORMAT_SPIRV);
    if (!code.code)
        return nullptr;
    SDL_GPUShaderCreateInfo info{};
    info.code_size = code.size;
    info.code = code.code;
    info.entrypoint = "main";
    info.format = SDL_GPU_SHADERFORMAT_SPIRV;
    info.stage = stage;
    info.num_samplers = samplers;
    info.num_uniform_buffers = uniforms;
    return SDL_CreateGPUShader(device, &info);
}

SDL_GPUColorTargetBlendState blendState(bool additive) {
    SDL_GPUColorTargetBlendState b{};
    b.enable_blend = true;
    b.color_blend_op = SDL_GPU_BLENDOP_ADD;
    b.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    b.src_color_blendfactor = SDL_GPU_BLENDFACTOR_SRC_ALPHA;
    if (additive) {
        b.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
        b.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
        b.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
    } else {
        b.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        b.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
        b.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    }
    return b;
}

SDL_GPUGraphicsPipeline* makePipeline(const DepthPass& p, SDL_GPUShader* fragment, bool depthWrite, bool additive) {
    SDL_GPUVertexBufferDescription buffer{};
    buffer.slot = 0;
    buffer.pitch = sizeof(GpuVertex);
    buffer.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;
    SDL_GPUVertexAttribute attributes[3]{};
    attributes[0].location = 0;
    attributes[0].format = SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4;
    attributes[0].offset = 0;
    attributes[1].location = 1;
    attributes[1].format = SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2;
    attributes[1].offset = 16;
    attributes[2].location = 2;
    attributes[2].format = SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4;
    attributes[2].offset = 24;
    SDL_GPUColorTargetDescription colour{};
    colour.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    colour.blend_state = blendState(additive);
    SDL_GPUGraphicsPipelineCreateInfo info{};
    info.vertex_shader = p.vertexShader;
    info.fragment_shader = fragment;
    info.vertex_input_state.vertex_buffer_descriptions = &buffer;
    info.vertex_input_state.num_vertex_buffers = 1;
    info.vertex_input_state.vertex_attributes = attributes;
    info.vertex_input_state.num_vertex_attributes = 3;
    info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    info.depth_stencil_state.compare_op = SDL_GPU_COMPAREOP_LESS_OR_EQUAL;
    info.depth_stencil_state.enable_depth_test = true;
    info.depth_stencil_state.enable_depth_write = depthWrite;
    info.target_info.color_target_descriptions = &colour;
    info.target_info.num_color_targets = 1;
    info.target_info.depth_stencil_format = p.depthFormat;
    info.target_info.has_depth_stencil_target = true;
    return SDL_CreateGPUGraphicsPipeline(p.device, &info);
}

SDL_GPUSampler* makeSampler(SDL_GPUDevice* device, bool linear) {
    SDL_GPUSamplerCreateInfo info{};
    info.min_filter = linear ? SDL_GPU_FILTER_LINEAR : SDL_GPU_FILTER_NEAREST;
    info.mag_filter = info.min_filter;
    info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
    info.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    info.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    return SDL_CreateGPUSampler(device, &info);
}

bool isGlow(const GpuDraw& d) {
    return d.effectKind != 0;
}

} // namespace

std::unique_ptr<DepthPass> DepthPass::create(SDL_Renderer* renderer) {
    SDL_GPUDevice* device = gpuRendererDevice(renderer);
    if (!device) {
        SDL_Log("view3d: no GPU renderer: the 3D view sorts back to front instead of a depth buffer");
        return nullptr;
    }
    const char* driver = SDL_GetGPUDeviceDriver(device);
    if (shaderFormat(device) != SDL_GPU_SHADERFORMAT_SPIRV) {
        SDL_Log("view3d: %s takes none of our shaders' formats: the 3D view sorts back to front",
                driver ? driver : "?");
        return nullptr;
    }
    std::unique_ptr<DepthPass> p(new DepthPass);
    p->device = device;
    p->vertexShader = makeShader(device, kVertexEntry, SDL_GPU_SHADERSTAGE_VERTEX, 0, 0);
    if (p->vertexShader)
        p->textureShader = makeShader(device, kTextureEntry, SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 1);
    if (p->textureShader)
        p->recolourShader = makeShader(device, kRecolourEntry, SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 1);
    if (p->recolourShader)
        p->glowShader = makeShader(device, kGlowEntry, SDL_GPU_SHADERSTAGE_FRAGMENT, 0, 0);
    if (!p->glowShader) {
        SDL_Log("view3d: shader: %s", SDL_GetError());
        return nullptr;
    }
    const auto usage = SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET;
    if (SDL_GPUTextureSupportsFormat(device, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, SDL_GPU_TEXTURETYPE_2D, usage))
        p->depthFormat = SDL_GPU_TEXTUREFORMAT_D32_FLOAT;
    else if (SDL_GPUTextureSupportsFormat(device, SDL_GPU_TEXTUREFORMAT_D24_UNORM, SDL_GPU_TEXTURETYPE_2D, usage))
        p->depthFormat = SDL_GPU_TEXTUREFORMAT_D24_UNORM;
    else {
        SDL_Log("view3d: no depth format");
        return nullptr;
    }
    p->opaqueTextured = makePipeline(*p, p->textureShader, true, false);
    p->opaqueRecoloured = makePipeline(*p, p->recolourShader, true, false);
    p->blendedTextured = makePipeline(*p, p->textureShader, false, false);
    p->blendedRecoloured = makePipeline(*p, p->recolourShader, false, false);
    p->blendedGlow = makePipeline(*p, p->glowShader, false, false);
    p->additiveGlow = makePipeline(*p, p->glowShader, false, true);
    if (!p->opaqueTextured || !p->opaqueRecoloured || !p->blendedTextured || !p->blendedRecoloured || !p->blendedGlow ||
        !p->additiveGlow) {
        SDL_Log("view3d: pipeline: %s", SDL_GetError());
        return nullptr;
    }
    p->nearestSampler = makeSampler(device, false);
    p->linearSampler = makeSampler(device, true);
    if (!p->nearestSampler || !p->linearSampler)
        return nullptr;
    SDL_Log("view3d: the 3D view draws with a depth buffer (%s)", driver ? driver : "?");
    return p;
}

DepthPass::~DepthPass() {
    releaseTargets();
    if (!device)
        return;
    for (SDL_GPUGraphicsPipeline* pipeline :
         {opaqueTextured, opaqueRecoloured, blendedTextured, blendedRecoloured, additiveGlow, blendedGlow})
        if (pipeline)
            SDL_ReleaseGPUGraphicsPipeline(device, pipeline);
    for (SDL_GPUShader* shader : {vertexShader, textureShader, recolourShader, glowShader})
        if (shader)
            SDL_ReleaseGPUShader(device, shader);
    for (SDL_GPUSampler* sampler : {nearestSampler, linearSampler})
        if (sampler)
            SDL_ReleaseGPUSampler(device, sampler);
    if (vertexBuffer)
        SDL_ReleaseGPUBuffer(device, vertexBuffer);
    if (uploadBuffer)
        SDL_ReleaseGPUTransferBuffer(device, uploadBuffer);
}

void DepthPass::releaseTargets() {
    if (colourTarget)
        SDL_DestroyTexture(colourTarget);
    colourTarget = nullptr;
    if (depthTarget && device)
        SDL_ReleaseGPUTexture(device, depthTarget);
    depthTarget = nullptr;
    targetW = targetH = 0;
}

bool DepthPass::ensureTargets(SDL_Renderer* renderer, int w, int h) {
    if (colourTarget && depthTarget && targetW == w && targetH == h)
        return true;
    releaseTargets();
    colourTarget = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (colourTarget)
        SDL_SetTextureBlendMode(colourTarget, SDL_BLENDMODE_NONE);
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = depthFormat;
    info.usage = SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET;
    info.width = static_cast<std::uint32_t>(w);
    info.height = static_cast<std::uint32_t>(h);
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    info.sample_count = SDL_GPU_SAMPLECOUNT_1;
    if (colourTarget)
        depthTarget = SDL_CreateGPUTexture(device, &info);
    if (!colourTarget || !depthTarget) {
        SDL_Log("view3d: depth pass targets %dx%d: %s", w, h, SDL_GetError());
        releaseTargets();
        return false;
    }
    targetW = w;
    targetH = h;
    return true;
}

std::uint64_t DepthPass::bufferSizeFor(std::uint64_t bytes) {
    if (bytes > (std::uint64_t{1} << 40))
        return 0;
    const std::uint64_t size = std::max(bytes + bytes / 2, kMinBuffer);
    return size > 0xFFFFFFFFull ? 0 : size;
}

bool DepthPass::ensureBuffers(std::uint64_t bytes) {
    if (capacity >= bytes && vertexBuffer && uploadBuffer)
        return true;
    if (vertexBuffer)
        SDL_ReleaseGPUBuffer(device, vertexBuffer);
    if (uploadBuffer)
        SDL_ReleaseGPUTransferBuffer(device, uploadBuffer);
    vertexBuffer = nullptr;
    uploadBuffer = nullptr;
    capacity = 0;
    const std::uint64_t size = bufferSizeFor(bytes);
    if (size == 0)
        return false;
    SDL_GPUBufferCreateInfo vertexInfo{};
    vertexInfo.usage = SDL_GPU_BUFFERUSAGE_VERTEX;
    vertexInfo.size = static_cast<std::uint32_t>(size);
    vertexBuffer = SDL_CreateGPUBuffer(device, &vertexInfo);
    SDL_GPUTransferBufferCreateInfo uploadInfo{};
    uploadInfo.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    uploadInfo.size = static_cast<std::uint32_t>(size);
    uploadBuffer = SDL_CreateGPUTransferBuffer(device, &uploadInfo);
    if (!vertexBuffer || !uploadBuffer) {
        if (vertexBuffer)
            SDL_ReleaseGPUBuffer(device, vertexBuffer);
        if (uploadBuffer)
            SDL_ReleaseGPUTransferBuffer(device, uploadBuffer);
        vertexBuffer = nullptr;
        uploadBuffer = nullptr;
        return false;
    }
    capacity = size;
    return true;
}

void DepthPass::sortDraws(std::vector<GpuDraw>& draws) {
    auto rank = [](const GpuDraw& d) { return d.effectKind == 1 ? 3 : d.effectKind == 2 ? 2 : d.translucent ? 1 : 0; };
    std::stable_sort(draws.begin(), draws.end(), [&](const GpuDraw& a, const GpuDraw& b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        // Translucent draws and blended glows far to near; the rest keep
        // their order.
        return (ra == 1 || ra == 2) && a.key > b.key;
    });
}

RecolourUniforms DepthPass::recolourUniforms(const Sprite& sprite, float textureW, float textureH, float cut) {
    RecolourUniforms u;
    if (sprite.colours)
        for (int slot = 0; slot < 7; ++slot) {
            const std::uint8_t* c = sprite.colours->colour(slot);
            for (int i = 0; i < 3; ++i)
                u.colours[slot][i] = static_cast<float>(c[i]);
        }
    const bool ownPlane = sprite.planeTexture != nullptr;
    const float width = ownPlane ? sprite.source.w : sprite.source.w / 2;
    u.size[1] = width;
    u.size[2] = sprite.source.h;
    u.size[3] = cut;
    u.place[0] = sprite.source.x;
    u.place[1] = sprite.source.y;
    u.place[2] = textureW;
    u.place[3] = textureH;
    u.plane[0] = ownPlane ? sprite.planeRect[0] : sprite.source.x + width;
    u.plane[1] = ownPlane ? sprite.planeRect[1] : sprite.source.y;
    return u;
}

SDL_Texture* DepthPass::render(SDL_Renderer* renderer, int w, int h, const GpuVertex* vertices, std::size_t n,
                               std::vector<GpuDraw>& draws) {
    if (!device || w <= 0 || h <= 0 || !ensureTargets(renderer, w, h))
        return nullptr;
    const std::uint64_t bytes = std::uint64_t{n} * sizeof(GpuVertex);
    if (bytes > 0 && !ensureBuffers(bytes))
        return nullptr;
    // What the renderer and the render states queued goes first, into the
    // same command buffer, which the renderer submits at its present.
    flushRenderStates(renderer);
    SDL_FlushRenderer(renderer);
    SDL_GPUTexture* target = gpuTextureOf(colourTarget);
    SDL_GPUCommandBuffer* commands = rendererCommandBuffer(renderer);
    if (!target || !commands)
        return nullptr;
    if (bytes > 0) {
        void* mapped = SDL_MapGPUTransferBuffer(device, uploadBuffer, true);
        if (!mapped)
            return nullptr;
        std::memcpy(mapped, vertices, static_cast<std::size_t>(bytes));
        SDL_UnmapGPUTransferBuffer(device, uploadBuffer);
        SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
        if (!copy)
            return nullptr;
        SDL_GPUTransferBufferLocation from{uploadBuffer, 0};
        SDL_GPUBufferRegion to{vertexBuffer, 0, static_cast<std::uint32_t>(bytes)};
        SDL_UploadToGPUBuffer(copy, &from, &to, true);
        SDL_EndGPUCopyPass(copy);
    }
    SDL_GPUColorTargetInfo colour{};
    colour.texture = target;
    colour.clear_color = {0, 0, 0, 1};
    colour.load_op = SDL_GPU_LOADOP_CLEAR;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPUDepthStencilTargetInfo depth{};
    depth.texture = depthTarget;
    depth.clear_depth = 1;
    depth.load_op = SDL_GPU_LOADOP_CLEAR;
    depth.store_op = SDL_GPU_STOREOP_DONT_CARE;
    depth.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
    depth.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
    depth.cycle = true;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, &depth);
    // A pass that cannot begin leaves the target stale: that frame falls back.
    if (!pass)
        return nullptr;
    if (n == 0) {
        SDL_EndGPURenderPass(pass);
        return colourTarget;
    }
    SDL_GPUBufferBinding binding{vertexBuffer, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &binding, 1);
    sortDraws(draws);
    SDL_GPUGraphicsPipeline* bound = nullptr;
    auto use = [&](SDL_GPUGraphicsPipeline* pipeline) {
        if (pipeline != bound)
            SDL_BindGPUGraphicsPipeline(pass, pipeline);
        bound = pipeline;
    };
    for (const GpuDraw& d : draws) {
        if (d.count == 0 || std::uint64_t{d.first} + d.count > n)
            continue;
        if (isGlow(d)) {
            use(d.effectKind == 1 ? additiveGlow : blendedGlow);
        } else {
            SDL_GPUTexture* texture = gpuTextureOf(d.texture);
            if (!texture)
                continue;
            const float cut = d.translucent ? kTranslucentCut : kOpaqueCut;
            const bool recoloured = d.sprite && d.sprite->colours;
            if (recoloured) {
                use(d.translucent ? blendedRecoloured : opaqueRecoloured);
                float tw = 0, th = 0;
                SDL_GetTextureSize(d.texture, &tw, &th);
                SDL_GPUTexture* plane = d.sprite->planeTexture ? d.sprite->planeTexture : texture;
                const SDL_GPUTextureSamplerBinding samplers[2] = {{texture, nearestSampler}, {plane, nearestSampler}};
                SDL_BindGPUFragmentSamplers(pass, 0, samplers, 2);
                const RecolourUniforms u = recolourUniforms(*d.sprite, tw, th, cut);
                SDL_PushGPUFragmentUniformData(commands, 0, &u, sizeof u);
            } else {
                use(d.translucent ? blendedTextured : opaqueTextured);
                const SDL_GPUTextureSamplerBinding sampler{texture, d.hd ? linearSampler : nearestSampler};
                SDL_BindGPUFragmentSamplers(pass, 0, &sampler, 1);
                const float u[4] = {cut, 0, 0, 0};
                SDL_PushGPUFragmentUniformData(commands, 0, u, sizeof u);
            }
        }
        SDL_DrawGPUPrimitives(pass, d.count, 1, d.first, 0);
    }
    SDL_EndGPURenderPass(pass);
    return colourTarget;
}

} // namespace qorsdl

#include "qorsdl/src/gpu/render_state.h"

#include "qorsdl/src/gpu/shader_code.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace qorsdl {
namespace {

constexpr const char* kCommandBufferProperty = "qor.renderer.gpu.command_buffer";
constexpr const char* kBackbufferProperty = "qor.renderer.gpu.backbuffer";
constexpr const char* kTextureProperty = "SDL.texture.gpu.texture";
constexpr const char* kLayerProperty = "qor.gpu.layer";
// Set on every texture a batch has drawn; its clean-up runs when the
// texture is destroyed, while its GPU texture still exists.
constexpr const char* kBatchGuardProperty = "qor.gpu.batch_guard";
constexpr std::uint32_t kMaxUniformBytes = 256;

struct Vertex {
    float x, y;       // normalised device coordinates
    float r, g, b, a; // modulation
    float u, v;
};

struct Context;

} // namespace

struct GpuRenderState {
    Context* context = nullptr;
    SDL_GPUShader* fragmentShader = nullptr;
    std::vector<SDL_GPUTextureSamplerBinding> samplers;
    std::array<std::uint8_t, kMaxUniformBytes> uniforms{};
    std::uint32_t uniformSize = 0;
};

namespace {

// One recorded draw of a batch.
struct Draw {
    SDL_GPUTexture* texture = nullptr;
    bool linear = false;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    std::uint32_t first = 0, count = 0;
    std::uint32_t uniformOffset = 0, uniformSize = 0;
    SDL_GPUViewport viewport{};
    SDL_Rect scissor{};
};

struct Context {
    SDL_Renderer* renderer = nullptr;
    SDL_GPUDevice* device = nullptr;
    SDL_GPUShader* vertexShader = nullptr;
    std::map<std::tuple<SDL_GPUShader*, SDL_BlendMode, SDL_GPUTextureFormat>, SDL_GPUGraphicsPipeline*> pipelines;
    SDL_GPUSampler* samplers[2] = {nullptr, nullptr}; // nearest, linear
    SDL_GPUBuffer* vertexBuffer = nullptr;
    std::uint32_t vertexCapacity = 0;
    SDL_GPUTransferBuffer* transfer = nullptr;
    std::uint32_t transferCapacity = 0;
    GpuRenderState* bound = nullptr;
    std::set<GpuRenderState*> states;
    bool released = false;
    bool warnedStale = false;

    // The pending batch: one state, one target, within one command buffer.
    GpuRenderState* batchState = nullptr;
    SDL_GPUTexture* batchTarget = nullptr;
    SDL_GPUTextureFormat batchFormat = SDL_GPU_TEXTUREFORMAT_INVALID;
    SDL_GPUCommandBuffer* batchCommands = nullptr;
    std::vector<Vertex> vertices;
    std::vector<Draw> draws;
    std::vector<std::uint8_t> uniformPool;
};

// The contexts alive, so that a texture's guard that outlives its
// renderer's layer finds nothing to flush. Touched on the render thread only.
std::set<Context*>& liveContexts() {
    static std::set<Context*> live;
    return live;
}

void freeContext(void*, void* value) {
    // Run when the renderer's properties go, after its device: GPU objects
    // are gone with the device, only our memory is left to free.
    Context* context = static_cast<Context*>(value);
    liveContexts().erase(context);
    for (GpuRenderState* state : context->states)
        state->context = nullptr;
    delete context;
}

Context* contextOf(SDL_Renderer* renderer, bool make) {
    if (!renderer)
        return nullptr;
    const SDL_PropertiesID props = SDL_GetRendererProperties(renderer);
    if (auto* existing = static_cast<Context*>(SDL_GetPointerProperty(props, kLayerProperty, nullptr)))
        return existing->released ? nullptr : existing;
    if (!make)
        return nullptr;
    const char* why = nullptr;
    if (!gpuLayerAvailable(renderer, &why)) {
        SDL_SetError("%s", why);
        return nullptr;
    }
    auto context = std::make_unique<Context>();
    context->renderer = renderer;
    context->device = gpuRendererDevice(renderer);
    const ShaderCode vertex = layerVertexCode();
    SDL_GPUShaderCreateInfo info{};
    info.code_size = vertex.size;
    info.code = vertex.code;
    info.entrypoint = "main";
    info.format = SDL_GPU_SHADERFORMAT_SPIRV;
    info.stage = SDL_GPU_SHADERSTAGE_VERTEX;
    context->vertexShader = SDL_CreateGPUShader(context->device, &info);
    if (!context->vertexShader)
        return nullptr;
    for (int linear = 0; linear < 2; ++linear) {
        SDL_GPUSamplerCreateInfo s{};
        s.min_filter = s.mag_filter = linear ? SDL_GPU_FILTER_LINEAR : SDL_GPU_FILTER_NEAREST;
        s.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
        s.address_mode_u = s.address_mode_v = s.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        context->samplers[linear] = SDL_CreateGPUSampler(context->device, &s);
        if (!context->samplers[linear]) {
            for (SDL_GPUSampler* made : context->samplers)
                if (made)
                    SDL_ReleaseGPUSampler(context->device, made);
            SDL_ReleaseGPUShader(context->device, context->vertexShader);
            return nullptr;
        }
    }
    Context* raw = context.release();
    liveContexts().insert(raw);
    SDL_SetPointerPropertyWithCleanup(props, kLayerProperty, raw, freeContext, nullptr);
    return raw;
}

SDL_GPUBlendFactor gpuFactor(SDL_BlendFactor f) {
    switch (f) {
        case SDL_BLENDFACTOR_ZERO:
            return SDL_GPU_BLENDFACTOR_ZERO;
        case SDL_BLENDFACTOR_ONE:
            return SDL_GPU_BLENDFACTOR_ONE;
        case SDL_BLENDFACTOR_SRC_COLOR:
            return SDL_GPU_BLENDFACTOR_SRC_COLOR;
        case SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR:
            return SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        case SDL_BLENDFACTOR_SRC_ALPHA:
            return SDL_GPU_BLENDFACTOR_SRC_ALPHA;
        case SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA:
            return SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        case SDL_BLENDFACTOR_DST_COLOR:
            return SDL_GPU_BLENDFACTOR_DST_COLOR;
        case SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR:
            return SDL_GPU_BLENDFACTOR_ONE_MINUS_DST_COLOR;
        case SDL_BLENDFACTOR_DST_ALPHA:
            return SDL_GPU_BLENDFACTOR_DST_ALPHA;
        case SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA:
            return SDL_GPU_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
    }
    return SDL_GPU_BLENDFACTOR_ONE;
}

SDL_GPUBlendOp gpuOp(SDL_BlendOperation op) {
    switch (op) {
        case SDL_BLENDOPERATION_ADD:
            return SDL_GPU_BLENDOP_ADD;
        case SDL_BLENDOPERATION_SUBTRACT:
            return SDL_GPU_BLENDOP_SUBTRACT;
        case SDL_BLENDOPERATION_REV_SUBTRACT:
            return SDL_GPU_BLENDOP_REVERSE_SUBTRACT;
        case SDL_BLENDOPERATION_MINIMUM:
            return SDL_GPU_BLENDOP_MIN;
        case SDL_BLENDOPERATION_MAXIMUM:
            return SDL_GPU_BLENDOP_MAX;
    }
    return SDL_GPU_BLENDOP_ADD;
}

// The factors of a blend mode as the renderer applies them: the named modes
// by their documented factors, composed ones by SDL_ComposeCustomBlendMode's
// packing.
SDL_GPUColorTargetBlendState blendState(SDL_BlendMode mode) {
    SDL_GPUColorTargetBlendState b{};
    auto set = [&](SDL_BlendFactor sc, SDL_BlendFactor dc, SDL_BlendOperation co, SDL_BlendFactor sa,
                   SDL_BlendFactor da, SDL_BlendOperation ao) {
        b.enable_blend = true;
        b.src_color_blendfactor = gpuFactor(sc);
        b.dst_color_blendfactor = gpuFactor(dc);
        b.color_blend_op = gpuOp(co);
        b.src_alpha_blendfactor = gpuFactor(sa);
        b.dst_alpha_blendfactor = gpuFactor(da);
        b.alpha_blend_op = gpuOp(ao);
    };
    const auto add = SDL_BLENDOPERATION_ADD;
    switch (mode) {
        case SDL_BLENDMODE_NONE:
            break;
        case SDL_BLENDMODE_BLEND:
            set(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, add, SDL_BLENDFACTOR_ONE,
                SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, add);
            break;
        case SDL_BLENDMODE_BLEND_PREMULTIPLIED:
            set(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, add, SDL_BLENDFACTOR_ONE,
                SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, add);
            break;
        case SDL_BLENDMODE_ADD:
            set(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE, add, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, add);
            break;
        case SDL_BLENDMODE_ADD_PREMULTIPLIED:
            set(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, add, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, add);
            break;
        case SDL_BLENDMODE_MOD:
            set(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_COLOR, add, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, add);
            break;
        case SDL_BLENDMODE_MUL:
            set(SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, add, SDL_BLENDFACTOR_ZERO,
                SDL_BLENDFACTOR_ONE, add);
            break;
        default:
            // Operation, source and destination factor of colour, then of
            // alpha: a nibble each from bit 0 and from bit 16 (SDL 3.2's packing).
            set(static_cast<SDL_BlendFactor>((mode >> 4) & 0xF), static_cast<SDL_BlendFactor>((mode >> 8) & 0xF),
                static_cast<SDL_BlendOperation>(mode & 0xF), static_cast<SDL_BlendFactor>((mode >> 20) & 0xF),
                static_cast<SDL_BlendFactor>((mode >> 24) & 0xF), static_cast<SDL_BlendOperation>((mode >> 16) & 0xF));
            break;
    }
    b.color_write_mask = 0xF;
    b.enable_color_write_mask = false;
    return b;
}

SDL_GPUGraphicsPipeline* pipelineFor(Context& c, SDL_GPUShader* fragment, SDL_BlendMode blend,
                                     SDL_GPUTextureFormat format) {
    const auto key = std::make_tuple(fragment, blend, format);
    if (auto found = c.pipelines.find(key); found != c.pipelines.end())
        return found->second;
    SDL_GPUVertexBufferDescription buffer{};
    buffer.slot = 0;
    buffer.pitch = sizeof(Vertex);
    buffer.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;
    SDL_GPUVertexAttribute attributes[3] = {
        {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, offsetof(Vertex, x)},
        {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, offsetof(Vertex, r)},
        {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, offsetof(Vertex, u)},
    };
    SDL_GPUColorTargetDescription target{};
    target.format = format;
    target.blend_state = blendState(blend);
    SDL_GPUGraphicsPipelineCreateInfo info{};
    info.vertex_shader = c.vertexShader;
    info.fragment_shader = fragment;
    info.vertex_input_state.vertex_buffer_descriptions = &buffer;
    info.vertex_input_state.num_vertex_buffers = 1;
    info.vertex_input_state.vertex_attributes = attributes;
    info.vertex_input_state.num_vertex_attributes = 3;
    info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    info.target_info.color_target_descriptions = &target;
    info.target_info.num_color_targets = 1;
    SDL_GPUGraphicsPipeline* pipeline = SDL_CreateGPUGraphicsPipeline(c.device, &info);
    if (pipeline)
        c.pipelines.emplace(key, pipeline);
    return pipeline;
}

// The current target of the renderer as this layer draws into it.
struct Target {
    SDL_GPUTexture* texture = nullptr;
    SDL_GPUTextureFormat format = SDL_GPU_TEXTUREFORMAT_INVALID;
};

bool currentTarget(Context& c, Target& out) {
    if (SDL_Texture* target = SDL_GetRenderTarget(c.renderer)) {
        SDL_PixelFormat format = target->format;
        if (format == SDL_PIXELFORMAT_RGBA32)
            out.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
        else if (format == SDL_PIXELFORMAT_BGRA32)
            out.format = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
        else
            return SDL_SetError("gpu: a %s target takes no render state", SDL_GetPixelFormatName(format));
        out.texture = gpuTextureOf(target);
    } else {
        out.texture = static_cast<SDL_GPUTexture*>(
            SDL_GetPointerProperty(SDL_GetRendererProperties(c.renderer), kBackbufferProperty, nullptr));
        out.format = SDL_GetGPUSwapchainTextureFormat(c.device, SDL_GetRenderWindow(c.renderer));
    }
    if (!out.texture || out.format == SDL_GPU_TEXTUREFORMAT_INVALID)
        return SDL_SetError("gpu: the renderer's target has no GPU texture");
    return true;
}

SDL_GPUCommandBuffer* commandBuffer(Context& c) {
    return static_cast<SDL_GPUCommandBuffer*>(
        SDL_GetPointerProperty(SDL_GetRendererProperties(c.renderer), kCommandBufferProperty, nullptr));
}

void dropBatch(Context& c) {
    c.batchState = nullptr;
    c.batchTarget = nullptr;
    c.batchCommands = nullptr;
    c.vertices.clear();
    c.draws.clear();
    c.uniformPool.clear();
}

bool ensureVertexRoom(Context& c, std::uint32_t bytes) {
    if (c.vertexCapacity < bytes) {
        if (c.vertexBuffer)
            SDL_ReleaseGPUBuffer(c.device, c.vertexBuffer);
        const std::uint32_t size = std::max<std::uint32_t>(bytes, 1u << 16);
        SDL_GPUBufferCreateInfo info{};
        info.usage = SDL_GPU_BUFFERUSAGE_VERTEX;
        info.size = size;
        c.vertexBuffer = SDL_CreateGPUBuffer(c.device, &info);
        c.vertexCapacity = c.vertexBuffer ? size : 0;
        if (!c.vertexBuffer)
            return false;
    }
    if (c.transferCapacity < bytes) {
        if (c.transfer)
            SDL_ReleaseGPUTransferBuffer(c.device, c.transfer);
        const std::uint32_t size = std::max<std::uint32_t>(bytes, 1u << 16);
        SDL_GPUTransferBufferCreateInfo info{};
        info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
        info.size = size;
        c.transfer = SDL_CreateGPUTransferBuffer(c.device, &info);
        c.transferCapacity = c.transfer ? size : 0;
        if (!c.transfer)
            return false;
    }
    return true;
}

void flushContext(Context& c) {
    if (c.draws.empty()) {
        dropBatch(c);
        return;
    }
    // The renderer's queued drawing comes first; it records into the same
    // command buffer, which stays the renderer's until its present.
    SDL_FlushRenderer(c.renderer);
    SDL_GPUCommandBuffer* commands = commandBuffer(c);
    if (!commands || commands != c.batchCommands) {
        // A present or readback came between: the frame these draws belong
        // to is gone.
        if (!c.warnedStale) {
            SDL_Log("gpu: draws of a finished frame dropped (flush before the present)");
            c.warnedStale = true;
        }
        dropBatch(c);
        return;
    }
    const std::uint32_t bytes = static_cast<std::uint32_t>(c.vertices.size() * sizeof(Vertex));
    if (!ensureVertexRoom(c, bytes)) {
        SDL_Log("gpu: vertex buffer: %s", SDL_GetError());
        dropBatch(c);
        return;
    }
    void* mapped = SDL_MapGPUTransferBuffer(c.device, c.transfer, true);
    if (!mapped) {
        dropBatch(c);
        return;
    }
    std::memcpy(mapped, c.vertices.data(), bytes);
    SDL_UnmapGPUTransferBuffer(c.device, c.transfer);
    SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
    SDL_GPUTransferBufferLocation from{c.transfer, 0};
    SDL_GPUBufferRegion to{c.vertexBuffer, 0, bytes};
    SDL_UploadToGPUBuffer(copy, &from, &to, true);
    SDL_EndGPUCopyPass(copy);

    SDL_GPUColorTargetInfo target{};
    target.texture = c.batchTarget;
    target.load_op = SDL_GPU_LOADOP_LOAD;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
    if (!pass) {
        dropBatch(c);
        return;
    }
    SDL_GPUBufferBinding binding{c.vertexBuffer, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &binding, 1);
    GpuRenderState& state = *c.batchState;
    SDL_GPUGraphicsPipeline* lastPipeline = nullptr;
    std::vector<SDL_GPUTextureSamplerBinding> samplers(1 + state.samplers.size());
    std::copy(state.samplers.begin(), state.samplers.end(), samplers.begin() + 1);
    for (const Draw& d : c.draws) {
        SDL_GPUGraphicsPipeline* pipeline = pipelineFor(c, state.fragmentShader, d.blend, c.batchFormat);
        if (!pipeline)
            continue;
        if (pipeline != lastPipeline) {
            SDL_BindGPUGraphicsPipeline(pass, pipeline);
            lastPipeline = pipeline;
        }
        SDL_SetGPUViewport(pass, &d.viewport);
        SDL_SetGPUScissor(pass, &d.scissor);
        samplers[0] = {d.texture, c.samplers[d.linear ? 1 : 0]};
        SDL_BindGPUFragmentSamplers(pass, 0, samplers.data(), static_cast<std::uint32_t>(samplers.size()));
        if (d.uniformSize > 0)
            SDL_PushGPUFragmentUniformData(commands, 0, c.uniformPool.data() + d.uniformOffset, d.uniformSize);
        SDL_DrawGPUPrimitives(pass, d.count, 1, d.first, 0);
    }
    SDL_EndGPURenderPass(pass);
    dropBatch(c);
}

// SDL frees a GPU texture's handle as soon as its texture is destroyed, and
// a batch keeps the handles of what it draws until it is flushed: a texture
// replaced while a batch holds it (a sprite put in by the floor's mid-frame
// wait, say) would leave the batch binding freed memory. A texture's guard
// flushes the batch first, while the handle is still good.
bool batchHolds(const Context& c, const SDL_GPUTexture* gpu) {
    if (std::any_of(c.draws.begin(), c.draws.end(), [&](const Draw& d) { return d.texture == gpu; }))
        return true;
    return c.batchState && std::any_of(c.batchState->samplers.begin(), c.batchState->samplers.end(),
                                       [&](const SDL_GPUTextureSamplerBinding& b) { return b.texture == gpu; });
}

void textureGoing(void* userdata, void* value) {
    auto* c = static_cast<Context*>(userdata);
    if (!liveContexts().count(c) || c->released)
        return;
    if (batchHolds(*c, static_cast<const SDL_GPUTexture*>(value)))
        flushContext(*c);
}

void guardTexture(Context& c, SDL_Texture* texture, SDL_GPUTexture* gpu) {
    const SDL_PropertiesID props = SDL_GetTextureProperties(texture);
    if (!SDL_HasProperty(props, kBatchGuardProperty))
        SDL_SetPointerPropertyWithCleanup(props, kBatchGuardProperty, gpu, textureGoing, &c);
}

// Queues triangles (already in pixels of the renderer's view) through the
// bound state.
bool queueTriangles(Context& c, SDL_Texture* texture, const SDL_Vertex* vertices, const int* indices, int n) {
    GpuRenderState* state = c.bound;
    Target target;
    if (!currentTarget(c, target))
        return false;
    SDL_GPUTexture* gpuTexture = gpuTextureOf(texture);
    if (!gpuTexture)
        return SDL_SetError("gpu: the texture has no GPU texture");
    SDL_GPUCommandBuffer* commands = commandBuffer(c);
    if (c.batchState && (c.batchState != state || c.batchTarget != target.texture || c.batchCommands != commands))
        flushContext(c);
    if (!c.batchState) {
        // Whatever the renderer queued before this batch is drawn first.
        SDL_FlushRenderer(c.renderer);
        c.batchState = state;
        c.batchTarget = target.texture;
        c.batchFormat = target.format;
        c.batchCommands = commandBuffer(c);
    }
    float scaleX = 1, scaleY = 1;
    SDL_GetRenderScale(c.renderer, &scaleX, &scaleY);
    SDL_Rect view{};
    SDL_GetRenderViewport(c.renderer, &view);
    SDL_Rect pixelView{static_cast<int>(std::floor(view.x * scaleX)), static_cast<int>(std::floor(view.y * scaleY)),
                       static_cast<int>(std::ceil(view.w * scaleX)), static_cast<int>(std::ceil(view.h * scaleY))};
    guardTexture(c, texture, gpuTexture);
    Draw d;
    d.texture = gpuTexture;
    SDL_ScaleMode scale = SDL_SCALEMODE_LINEAR;
    SDL_GetTextureScaleMode(texture, &scale);
    d.linear = scale != SDL_SCALEMODE_NEAREST;
    SDL_GetTextureBlendMode(texture, &d.blend);
    d.viewport = {static_cast<float>(pixelView.x),
                  static_cast<float>(pixelView.y),
                  static_cast<float>(pixelView.w),
                  static_cast<float>(pixelView.h),
                  0,
                  1};
    d.scissor = pixelView;
    if (SDL_RenderClipEnabled(c.renderer)) {
        SDL_Rect clip{};
        SDL_GetRenderClipRect(c.renderer, &clip);
        const SDL_Rect pixelClip{pixelView.x + static_cast<int>(std::floor(clip.x * scaleX)),
                                 pixelView.y + static_cast<int>(std::floor(clip.y * scaleY)),
                                 static_cast<int>(std::ceil(clip.w * scaleX)),
                                 static_cast<int>(std::ceil(clip.h * scaleY))};
        if (!SDL_GetRectIntersection(&pixelClip, &pixelView, &d.scissor))
            return true; // clipped away
    }
    if (pixelView.w <= 0 || pixelView.h <= 0)
        return true;
    d.uniformOffset = static_cast<std::uint32_t>(c.uniformPool.size());
    d.uniformSize = state->uniformSize;
    c.uniformPool.insert(c.uniformPool.end(), state->uniforms.begin(), state->uniforms.begin() + state->uniformSize);
    d.first = static_cast<std::uint32_t>(c.vertices.size());
    float modR = 1, modG = 1, modB = 1, modA = 1;
    SDL_GetTextureColorModFloat(texture, &modR, &modG, &modB);
    SDL_GetTextureAlphaModFloat(texture, &modA);
    for (int i = 0; i < n; ++i) {
        const SDL_Vertex& v = vertices[indices ? indices[i] : i];
        Vertex out;
        out.x = v.position.x * scaleX / static_cast<float>(pixelView.w) * 2 - 1;
        out.y = 1 - v.position.y * scaleY / static_cast<float>(pixelView.h) * 2;
        out.r = v.color.r * modR;
        out.g = v.color.g * modG;
        out.b = v.color.b * modB;
        out.a = v.color.a * modA;
        out.u = v.tex_coord.x;
        out.v = v.tex_coord.y;
        c.vertices.push_back(out);
    }
    d.count = static_cast<std::uint32_t>(n);
    // Draws of the same texture, modes, view and uniforms join the previous one.
    if (!c.draws.empty()) {
        Draw& last = c.draws.back();
        if (last.texture == d.texture && last.linear == d.linear && last.blend == d.blend &&
            std::memcmp(&last.viewport, &d.viewport, sizeof d.viewport) == 0 &&
            std::memcmp(&last.scissor, &d.scissor, sizeof d.scissor) == 0 && last.uniformSize == d.uniformSize &&
            std::memcmp(c.uniformPool.data() + last.uniformOffset, c.uniformPool.data() + d.uniformOffset,
                        d.uniformSize) == 0) {
            last.count += d.count;
            c.uniformPool.resize(d.uniformOffset);
            return true;
        }
    }
    c.draws.push_back(d);
    return true;
}

} // namespace

bool isSoftwareRenderer(SDL_Renderer* renderer) {
    const char* name = renderer ? SDL_GetRendererName(renderer) : nullptr;
    return name && SDL_strcmp(name, SDL_SOFTWARE_RENDERER) == 0;
}

SDL_GPUDevice* gpuRendererDevice(SDL_Renderer* renderer) {
    if (!renderer)
        return nullptr;
    return static_cast<SDL_GPUDevice*>(
        SDL_GetPointerProperty(SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_GPU_DEVICE_POINTER, nullptr));
}

bool gpuLayerAvailable(SDL_Renderer* renderer, const char** why) {
    const char* reason = nullptr;
    if (!gpuRendererDevice(renderer))
        reason = "not the gpu renderer";
    else if (!SDL_HasProperty(SDL_GetRendererProperties(renderer), kCommandBufferProperty) ||
             !SDL_HasProperty(SDL_GetRendererProperties(renderer), kBackbufferProperty))
        reason = "this SDL does not share the renderer's command buffer";
    if (why)
        *why = reason;
    return reason == nullptr;
}

SDL_GPUCommandBuffer* rendererCommandBuffer(SDL_Renderer* renderer) {
    if (!renderer)
        return nullptr;
    return static_cast<SDL_GPUCommandBuffer*>(
        SDL_GetPointerProperty(SDL_GetRendererProperties(renderer), kCommandBufferProperty, nullptr));
}

SDL_GPUTexture* gpuTextureOf(SDL_Texture* texture) {
    if (!texture)
        return nullptr;
    return static_cast<SDL_GPUTexture*>(
        SDL_GetPointerProperty(SDL_GetTextureProperties(texture), kTextureProperty, nullptr));
}

GpuRenderState* createRenderState(SDL_Renderer* renderer, const GpuRenderStateInfo& info) {
    if (!info.fragmentShader) {
        SDL_SetError("gpu: a render state needs a fragment shader");
        return nullptr;
    }
    Context* context = contextOf(renderer, true);
    if (!context)
        return nullptr;
    auto* state = new GpuRenderState;
    state->context = context;
    state->fragmentShader = info.fragmentShader;
    state->samplers = info.samplers;
    context->states.insert(state);
    return state;
}

void destroyRenderState(GpuRenderState* state) {
    if (!state)
        return;
    if (Context* c = state->context) {
        if (c->batchState == state)
            flushContext(*c);
        if (c->bound == state)
            c->bound = nullptr;
        c->states.erase(state);
        for (auto it = c->pipelines.begin(); it != c->pipelines.end();) {
            const bool shared = std::any_of(c->states.begin(), c->states.end(), [&](GpuRenderState* other) {
                return other->fragmentShader == std::get<0>(it->first);
            });
            if (std::get<0>(it->first) == state->fragmentShader && !shared && !c->released) {
                SDL_ReleaseGPUGraphicsPipeline(c->device, it->second);
                it = c->pipelines.erase(it);
            } else {
                ++it;
            }
        }
    }
    delete state;
}

bool setRenderStateUniforms(GpuRenderState* state, std::uint32_t slot, const void* data, std::uint32_t size) {
    if (!state || slot != 0 || size > kMaxUniformBytes || (size > 0 && !data))
        return SDL_SetError("gpu: uniforms of slot %u, %u bytes, not taken", slot, size);
    if (size > 0)
        std::memcpy(state->uniforms.data(), data, size);
    state->uniformSize = size;
    return true;
}

bool bindRenderState(SDL_Renderer* renderer, GpuRenderState* state) {
    Context* c = contextOf(renderer, state != nullptr);
    if (!c)
        return state == nullptr;
    if (state && state->context != c)
        return SDL_SetError("gpu: a render state of another renderer");
    c->bound = state;
    return true;
}

bool renderTexture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* source,
                   const SDL_FRect* destination) {
    Context* c = contextOf(renderer, false);
    if (!c || !c->bound) {
        if (c)
            flushContext(*c);
        return SDL_RenderTexture(renderer, texture, source, destination);
    }
    if (!texture)
        return SDL_SetError("gpu: no texture");
    float tw = 0, th = 0;
    SDL_GetTextureSize(texture, &tw, &th);
    const SDL_FRect s = source ? *source : SDL_FRect{0, 0, tw, th};
    SDL_FRect d{};
    if (destination) {
        d = *destination;
    } else {
        float scaleX = 1, scaleY = 1;
        SDL_GetRenderScale(renderer, &scaleX, &scaleY);
        SDL_Rect view{};
        SDL_GetRenderViewport(renderer, &view);
        d = {0, 0, static_cast<float>(view.w), static_cast<float>(view.h)};
    }
    const float u0 = s.x / tw, v0 = s.y / th, u1 = (s.x + s.w) / tw, v1 = (s.y + s.h) / th;
    const SDL_FColor white{1, 1, 1, 1};
    const SDL_Vertex quad[4] = {
        {{d.x, d.y}, white, {u0, v0}},
        {{d.x + d.w, d.y}, white, {u1, v0}},
        {{d.x + d.w, d.y + d.h}, white, {u1, v1}},
        {{d.x, d.y + d.h}, white, {u0, v1}},
    };
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    return queueTriangles(*c, texture, quad, indices, 6);
}

bool renderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int count,
                    const int* indices, int indexCount) {
    Context* c = contextOf(renderer, false);
    if (!c || !c->bound) {
        if (c)
            flushContext(*c);
        return SDL_RenderGeometry(renderer, texture, vertices, count, indices, indexCount);
    }
    if (!vertices || count < 0 || (indices && indexCount < 0))
        return SDL_SetError("gpu: bad geometry");
    const int n = indices ? indexCount : count;
    if (n % 3 != 0)
        return SDL_SetError("gpu: geometry of %d vertices is not triangles", n);
    if (indices)
        for (int i = 0; i < indexCount; ++i)
            if (indices[i] < 0 || indices[i] >= count)
                return SDL_SetError("gpu: index %d outside %d vertices", indices[i], count);
    if (n == 0)
        return true;
    if (!texture)
        return SDL_SetError("gpu: a render state draws textures");
    return queueTriangles(*c, texture, vertices, indices, n);
}

void flushRenderStates(SDL_Renderer* renderer) {
    if (Context* c = contextOf(renderer, false))
        flushContext(*c);
}

std::size_t pendingRenderStateDraws(SDL_Renderer* renderer) {
    const Context* c = contextOf(renderer, false);
    return c ? c->draws.size() : 0;
}

void releaseGpuLayer(SDL_Renderer* renderer) {
    Context* c = contextOf(renderer, false);
    if (!c)
        return;
    flushContext(*c);
    for (auto& [key, pipeline] : c->pipelines)
        SDL_ReleaseGPUGraphicsPipeline(c->device, pipeline);
    c->pipelines.clear();
    for (SDL_GPUSampler* s : c->samplers)
        if (s)
            SDL_ReleaseGPUSampler(c->device, s);
    if (c->vertexBuffer)
        SDL_ReleaseGPUBuffer(c->device, c->vertexBuffer);
    if (c->transfer)
        SDL_ReleaseGPUTransferBuffer(c->device, c->transfer);
    if (c->vertexShader)
        SDL_ReleaseGPUShader(c->device, c->vertexShader);
    c->vertexBuffer = nullptr;
    c->transfer = nullptr;
    c->vertexShader = nullptr;
    c->bound = nullptr;
    c->released = true;
}

} // namespace qorsdl

#include "qorsdl/src/gpu/pack_pages.h"

#include "qorsdl/src/gpu/gpu_shaders.h"

#include <algorithm>
#include <cstring>

namespace qorsdl {
namespace {

std::int32_t ceil4(std::int32_t v) {
    return (v + 3) / 4 * 4;
}

std::size_t roundUp(std::size_t v, std::size_t to) {
    return (v + to - 1) / to * to;
}

// The bytes an image's data must hold: its BC7 blocks, or one byte a pixel.
std::uint64_t neededBytes(std::uint8_t kind, const PackPages::Image& image) {
    const std::uint64_t w = static_cast<std::uint64_t>(image.width), h = static_cast<std::uint64_t>(image.height);
    return kind == 0 ? (w + 3) / 4 * ((h + 3) / 4) * 16 : w * h;
}

// Packed size of an image: colour images get a 4-pixel frame on every side.
void packedSize(std::uint8_t kind, const PackPages::Image& image, std::int32_t& w, std::int32_t& h) {
    if (kind == 0) {
        w = ceil4(image.width) + 8;
        h = ceil4(image.height) + 8;
    } else {
        w = image.width;
        h = image.height;
    }
}

} // namespace

std::unique_ptr<PackPages> PackPages::create(SDL_Renderer* renderer, SDL_GPUShader* materialShader) {
    const char* why = nullptr;
    if (!gpuLayerAvailable(renderer, &why)) {
        logNoGpuShaders(why);
        return nullptr;
    }
    SDL_GPUDevice* device = gpuRendererDevice(renderer);
    if (!SDL_GPUTextureSupportsFormat(device, SDL_GPU_TEXTUREFORMAT_BC7_RGBA_UNORM, SDL_GPU_TEXTURETYPE_2D,
                                      SDL_GPU_TEXTUREUSAGE_SAMPLER)) {
        SDL_Log("image pack: %s can't sample BC7; its images decoded to RGBA on the CPU",
                SDL_GetGPUDeviceDriver(device));
        return nullptr;
    }
    std::unique_ptr<PackPages> set(new PackPages);
    set->renderer = renderer;
    set->device = device;
    set->materialShader = materialShader;
    set->maxTextureSide = static_cast<std::int32_t>(std::clamp<Sint64>(
        SDL_GetNumberProperty(SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 16384), 4,
        1 << 20));
    SDL_GPUSamplerCreateInfo info{};
    info.min_filter = info.mag_filter = SDL_GPU_FILTER_NEAREST;
    info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
    info.address_mode_u = info.address_mode_v = info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    set->sampler = SDL_CreateGPUSampler(device, &info);
    if (!set->sampler)
        set->materialShader = nullptr;
    return set;
}

PackPages::~PackPages() {
    clear();
    if (transferBuffer)
        SDL_ReleaseGPUTransferBuffer(device, transferBuffer);
    if (sampler)
        SDL_ReleaseGPUSampler(device, sampler);
}

int PackPages::place(std::uint8_t kind, std::uint8_t category, const Image* images, std::size_t count,
                     std::vector<Position>& positions) {
    positions.clear();
    if (count == 0 || !images || kind > 1)
        return -1;
    // Outside data is checked whole before anything is placed: sizes, the
    // bytes each image needs, and a page that the device can make.
    std::int64_t widest = 0, stacked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Image& image = images[i];
        if (image.width <= 0 || image.height <= 0 || image.width > maxTextureSide || image.height > maxTextureSide)
            return -1;
        if (!image.data || image.size < neededBytes(kind, image))
            return -1;
        std::int32_t w = 0, h = 0;
        packedSize(kind, image, w, h);
        widest = std::max<std::int64_t>(widest, w);
        stacked += h;
    }
    if (ceil4(static_cast<std::int32_t>(std::min<std::int64_t>(widest, maxTextureSide + 8))) > maxTextureSide ||
        stacked > maxTextureSide)
        return -1;
    for (int p = static_cast<int>(pages.size()) - 1; p >= 0; --p) {
        const Page& page = pages[static_cast<std::size_t>(p)];
        if (!page.gpuTexture || page.full || page.kind != kind || page.category != category)
            continue;
        if (fitGroup(p, images, count, positions))
            return p;
    }
    const int made = makePage(kind, category, static_cast<std::int32_t>(widest), static_cast<std::int32_t>(stacked));
    if (made < 0)
        return -1;
    return fitGroup(made, images, count, positions) ? made : -1;
}

bool PackPages::fitGroup(int index, const Image* images, std::size_t count, std::vector<Position>& positions) {
    Page& page = pages[static_cast<std::size_t>(index)];
    const std::vector<SkylineNode> saved = page.skyline;
    std::vector<Position> placed;
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t w = 0, h = 0;
        packedSize(page.kind, images[i], w, h);
        const auto at = skylineFit(page.skyline, page.width, page.height, w, h);
        if (!at) {
            page.skyline = saved;
            if (skylineFull(page.skyline, page.height))
                page.full = true;
            positions.clear();
            return false;
        }
        placed.push_back(page.kind == 0 ? Position{at->x + 4, at->y + 4} : Position{at->x, at->y});
    }
    positions = placed;
    for (std::size_t i = 0; i < count; ++i) {
        stage(index, images[i], positions[i]);
        const std::uint64_t used = page.kind == 0 ? std::uint64_t(ceil4(images[i].width)) * ceil4(images[i].height)
                                                  : std::uint64_t(images[i].width) * std::uint64_t(images[i].height);
        pages[static_cast<std::size_t>(index)].usedBytes += used;
        imageBytes += used;
    }
    if (staging.size() > kFlushBytes)
        flush();
    return true;
}

void PackPages::stage(int index, const Image& image, Position at) {
    Page& page = pages[static_cast<std::size_t>(index)];
    std::size_t offset = roundUp(staging.size(), 512);
    Upload upload;
    upload.texture = page.gpuTexture;
    upload.offset = static_cast<std::uint32_t>(offset);
    upload.page = index;
    if (page.kind == 0) {
        const std::size_t bw = (static_cast<std::size_t>(image.width) + 3) / 4;
        const std::size_t bh = (static_cast<std::size_t>(image.height) + 3) / 4;
        const std::size_t rowBytes = roundUp((bw + 2) * 16, 256);
        staging.resize(offset + rowBytes * (bh + 2), 0);
        std::uint8_t* base = staging.data() + offset;
        for (std::size_t r = 0; r < bh + 2; ++r) {
            std::uint8_t* row = base + r * rowBytes;
            for (std::size_t b = 0; b < bw + 2; ++b)
                row[b * 16] = 0x40; // mode 6, every field zero: transparent black
            if (r >= 1 && r <= bh)
                std::memcpy(row + 16, image.data + (r - 1) * bw * 16, bw * 16);
        }
        upload.x = at.x - 4;
        upload.y = at.y - 4;
        upload.width = static_cast<std::uint32_t>((bw + 2) * 4);
        upload.height = static_cast<std::uint32_t>((bh + 2) * 4);
        upload.pixelsPerRow = static_cast<std::uint32_t>(rowBytes / 4);
    } else {
        const std::size_t w = static_cast<std::size_t>(image.width);
        const std::size_t rowBytes = roundUp(w, 256);
        staging.resize(offset + rowBytes * static_cast<std::size_t>(image.height), 0);
        for (std::size_t r = 0; r < static_cast<std::size_t>(image.height); ++r)
            std::memcpy(staging.data() + offset + r * rowBytes, image.data + r * w, w);
        upload.x = at.x;
        upload.y = at.y;
        upload.width = static_cast<std::uint32_t>(image.width);
        upload.height = static_cast<std::uint32_t>(image.height);
        upload.pixelsPerRow = static_cast<std::uint32_t>(rowBytes);
    }
    uploads.push_back(upload);
}

int PackPages::makePage(std::uint8_t kind, std::uint8_t category, std::int32_t width, std::int32_t height) {
    if (kind == 1 && !materialShader)
        return -1;
    const std::int32_t side = kind == 0 ? (category == 2 ? 2048 : 4096) : (category == 2 ? 1024 : 2048);
    const std::int32_t w = std::min(std::max(side, ceil4(width)), maxTextureSide);
    const std::int32_t h = std::min(std::max(side, ceil4(height)), maxTextureSide);
    const std::uint64_t start = SDL_GetTicksNS();
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = kind == 0 ? SDL_GPU_TEXTUREFORMAT_BC7_RGBA_UNORM : SDL_GPU_TEXTUREFORMAT_R8_UNORM;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = static_cast<Uint32>(w);
    info.height = static_cast<Uint32>(h);
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    SDL_GPUTexture* gpuTexture = SDL_CreateGPUTexture(device, &info);
    if (!gpuTexture) {
        if (!warned)
            SDL_Log("image pack: a %dx%d page: %s", w, h, SDL_GetError());
        warned = true;
        return -1;
    }
    Page page;
    page.kind = kind;
    page.category = category;
    page.gpuTexture = gpuTexture;
    page.width = w;
    page.height = h;
    if (kind == 0) {
        SDL_PropertiesID props = SDL_CreateProperties();
        SDL_SetNumberProperty(props, SDL_PROP_TEXTURE_CREATE_FORMAT_NUMBER, SDL_PIXELFORMAT_ABGR8888);
        SDL_SetNumberProperty(props, SDL_PROP_TEXTURE_CREATE_ACCESS_NUMBER, SDL_TEXTUREACCESS_STATIC);
        SDL_SetNumberProperty(props, SDL_PROP_TEXTURE_CREATE_WIDTH_NUMBER, w);
        SDL_SetNumberProperty(props, SDL_PROP_TEXTURE_CREATE_HEIGHT_NUMBER, h);
        SDL_SetPointerProperty(props, "SDL.texture.create.gpu.texture", gpuTexture);
        page.texture = SDL_CreateTextureWithProperties(renderer, props);
        SDL_DestroyProperties(props);
        if (page.texture) {
            SDL_SetTextureBlendMode(page.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(page.texture, SDL_SCALEMODE_LINEAR);
        }
    } else {
        GpuRenderStateInfo state;
        state.fragmentShader = materialShader;
        state.samplers.push_back({gpuTexture, sampler});
        page.renderState = createRenderState(renderer, state);
    }
    if (!page.texture && !page.renderState) {
        if (!warned)
            SDL_Log("image pack: wrapping a page: %s", SDL_GetError());
        warned = true;
        SDL_ReleaseGPUTexture(device, gpuTexture);
        return -1;
    }
    const double ms = static_cast<double>(SDL_GetTicksNS() - start) / 1e6;
    makeMs += ms;
    worstMakeMs = std::max(worstMakeMs, ms);
    ++pagesMade;
    page.made = SDL_GetTicks();
    page.bytes = std::uint64_t(w) * std::uint64_t(h);
    pageBytes += page.bytes;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].gpuTexture) {
            pages[i] = std::move(page);
            return static_cast<int>(i);
        }
    pages.push_back(std::move(page));
    return static_cast<int>(pages.size()) - 1;
}

void PackPages::dropStaged(bool failed) {
    // Images that did not reach their page leave holes in it: it takes no
    // more groups, and its owner frees it rather than draw from it.
    if (failed)
        for (const Upload& u : uploads)
            if (u.page >= 0 && static_cast<std::size_t>(u.page) < pages.size() &&
                pages[static_cast<std::size_t>(u.page)].gpuTexture == u.texture) {
                pages[static_cast<std::size_t>(u.page)].failed = true;
                pages[static_cast<std::size_t>(u.page)].full = true;
            }
    staging.clear();
    uploads.clear();
}

bool PackPages::flush() {
    if (staging.empty() && uploads.empty())
        return true;
    const std::uint64_t start = SDL_GetTicksNS();
    const std::size_t size = staging.size();
    if (size > 0xFFFFFFFFu) {
        dropStaged(true);
        return false;
    }
    if (!transferBuffer || transferCapacity < size) {
        if (transferBuffer)
            SDL_ReleaseGPUTransferBuffer(device, transferBuffer);
        transferBuffer = nullptr;
        const std::uint32_t asked = std::max<std::uint32_t>(static_cast<std::uint32_t>(size), kMinTransferBytes);
        SDL_GPUTransferBufferCreateInfo info{};
        info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
        info.size = asked;
        if (failTransferForTest) {
            failTransferForTest = false;
            SDL_SetError("refused for the test");
        } else {
            transferBuffer = SDL_CreateGPUTransferBuffer(device, &info);
        }
        transferCapacity = transferBuffer ? asked : 0;
        if (!transferBuffer) {
            SDL_Log("image pack: a %u-byte transfer buffer: %s", asked, SDL_GetError());
            dropStaged(true);
            return false;
        }
    }
    void* mapped = SDL_MapGPUTransferBuffer(device, transferBuffer, true);
    if (!mapped) {
        SDL_Log("image pack: uploading: %s", SDL_GetError());
        dropStaged(true);
        return false;
    }
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
    if (!commands) {
        SDL_Log("image pack: uploading: %s", SDL_GetError());
        SDL_UnmapGPUTransferBuffer(device, transferBuffer);
        dropStaged(true);
        return false;
    }
    std::memcpy(mapped, staging.data(), size);
    SDL_UnmapGPUTransferBuffer(device, transferBuffer);
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
    for (const Upload& u : uploads) {
        SDL_GPUTextureTransferInfo from{transferBuffer, u.offset, u.pixelsPerRow, u.height};
        SDL_GPUTextureRegion to{u.texture, 0,        0, static_cast<Uint32>(u.x), static_cast<Uint32>(u.y), 0,
                                u.width,   u.height, 1};
        SDL_UploadToGPUTexture(pass, &from, &to, false);
    }
    SDL_EndGPUCopyPass(pass);
    if (!SDL_SubmitGPUCommandBuffer(commands)) {
        SDL_Log("image pack: uploading: %s", SDL_GetError());
        dropStaged(true);
        return false;
    }
    bytesUploaded += size;
    ++flushes;
    imagesUploaded += uploads.size();
    uploadMs += static_cast<double>(SDL_GetTicksNS() - start) / 1e6;
    dropStaged(false);
    return true;
}

void PackPages::freePage(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pages.size())
        return;
    Page& page = pages[static_cast<std::size_t>(index)];
    if (!page.gpuTexture)
        return;
    if (std::any_of(uploads.begin(), uploads.end(), [&](const Upload& u) { return u.texture == page.gpuTexture; }))
        flush();
    if (page.texture)
        SDL_DestroyTexture(page.texture);
    if (page.renderState)
        destroyRenderState(page.renderState);
    SDL_ReleaseGPUTexture(device, page.gpuTexture);
    pageBytes -= std::min(pageBytes, page.bytes);
    imageBytes -= std::min(imageBytes, page.usedBytes);
    page = Page{};
}

void PackPages::clear() {
    staging.clear();
    uploads.clear();
    for (std::size_t i = 0; i < pages.size(); ++i)
        freePage(static_cast<int>(i));
    pages.clear();
}

void PackPages::closeCategory(std::uint8_t category) {
    for (Page& page : pages)
        if (page.gpuTexture && page.category == category)
            page.full = true;
}

int PackPages::pageCount(std::uint8_t kind) const {
    return static_cast<int>(
        std::count_if(pages.begin(), pages.end(), [&](const Page& p) { return p.gpuTexture && p.kind == kind; }));
}

} // namespace qorsdl

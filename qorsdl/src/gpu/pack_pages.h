#pragma once

// The HD image pack's images on the GPU without decoding them: large GPU
// textures ("pages") of BC7 blocks (kind 0, wrapped as SDL textures the
// renderer draws from) or of 8-bit colour-class planes (kind 1, bound to
// the split material shader through a render state of ours). Each group of
// images goes on one page by a skyline packer; the bytes are staged and
// uploaded in one copy pass per flush. Main thread only.

#include "qorsdl/src/gpu/render_state.h"
#include "qorsdl/src/gpu/skyline_packer.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qorsdl {

class PackPages {
public:
    static constexpr std::uint64_t kFlushBytes = 16777215;
    static constexpr std::uint32_t kMinTransferBytes = 4194304;

    struct Page {
        std::uint8_t kind = 0;
        std::uint8_t category = 2;
        SDL_GPUTexture* gpuTexture = nullptr;
        SDL_Texture* texture = nullptr;
        GpuRenderState* renderState = nullptr;
        std::int32_t width = 0, height = 0;
        std::vector<SkylineNode> skyline{SkylineNode{}};
        bool full = false;
        // An upload to it failed: parts of it hold no image; its owner
        // frees it.
        bool failed = false;
        // Kept by the page upkeep while a wanted image lies on it.
        bool inUse = false;
        std::uint64_t lastUse = 0; // SDL_GetTicks of the last draw from it
        std::uint64_t made = 0;
        std::uint64_t bytes = 0;
        std::uint64_t usedBytes = 0;
    };
    struct Upload {
        SDL_GPUTexture* texture = nullptr;
        std::uint32_t offset = 0;
        std::uint32_t pixelsPerRow = 0;
        std::int32_t x = 0, y = 0;
        std::uint32_t width = 0, height = 0;
        int page = -1;
    };
    struct Image {
        std::int32_t width = 0, height = 0;
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };
    struct Position {
        std::int32_t x = 0, y = 0;
    };

    // Null on a renderer without our GPU layer (logged once with the
    // shaders' line) or whose device cannot sample BC7.
    static std::unique_ptr<PackPages> create(SDL_Renderer* renderer, SDL_GPUShader* materialShader);
    ~PackPages();
    PackPages(const PackPages&) = delete;
    PackPages& operator=(const PackPages&) = delete;

    // Places a group of images on one page, all or none, and stages their
    // bytes; one position per image. -1 for an empty group, data shorter
    // than its image needs, a group larger than the device's textures, or
    // no page to be had.
    int place(std::uint8_t kind, std::uint8_t category, const Image* images, std::size_t count,
              std::vector<Position>& positions);
    // Uploads everything staged; false when the upload failed (the staged
    // images are dropped and their pages marked failed and full).
    bool flush();
    void freePage(int index);
    void clear();
    void closeCategory(std::uint8_t category);
    int pageCount(std::uint8_t kind) const;

    SDL_Renderer* renderer = nullptr;
    SDL_GPUDevice* device = nullptr;
    SDL_GPUShader* materialShader = nullptr;
    SDL_GPUSampler* sampler = nullptr;
    std::vector<Page> pages;
    std::vector<std::uint8_t> staging;
    std::vector<Upload> uploads;
    SDL_GPUTransferBuffer* transferBuffer = nullptr;
    std::uint32_t transferCapacity = 0;
    std::uint64_t pageBytes = 0;
    std::uint64_t imageBytes = 0;
    bool warned = false;
    std::uint64_t pagesMade = 0;
    double makeMs = 0, worstMakeMs = 0;
    std::uint64_t flushes = 0;
    std::uint64_t imagesUploaded = 0;
    std::uint64_t bytesUploaded = 0;
    double uploadMs = 0;
    std::int32_t maxTextureSide = 16384;

    // Refuses the next transfer buffer, for the tests of a failed upload.
    bool failTransferForTest = false;

private:
    PackPages() = default;
    int makePage(std::uint8_t kind, std::uint8_t category, std::int32_t width, std::int32_t height);
    bool fitGroup(int page, const Image* images, std::size_t count, std::vector<Position>& positions);
    void stage(int page, const Image& image, Position at);
    void dropStaged(bool failed);
};

} // namespace qorsdl

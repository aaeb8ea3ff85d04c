// Random bytes as an HD image pack beside a fixture video.idx: opened with
// openImagePack, attached to a sprite cache on the software renderer, and
// every slot drawn as a sprite and asked for as a raw floor image. No crash,
// whatever the pack holds.

#include "qorsdl/src/draw/sprite_cache.h"

#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/core/files.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

namespace {

struct Fixture {
    qor::testdata::TempFolder folder{"hd-pack-fuzz"};
    std::filesystem::path index;
    std::unique_ptr<qor::video::ImageBag> bag;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    Fixture() {
        SDL_SetLogPriorities(SDL_LOG_PRIORITY_CRITICAL);
        const auto files = qor::testdata::imageBagOf({qor::testdata::drawSolidImage(20, 10, 0x7C00),
                                                      qor::testdata::drawFloorTile(1), qor::testdata::drawTileEdge(2),
                                                      qor::testdata::drawClassedImage(8, 4, 0x7FFF, 200, 2)});
        index = folder.write("video.idx", files.index);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag), index);
        surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    const auto path = fixture.folder / "video_hd.qxp";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto pack = qorsdl::openImagePack(path, fixture.index);
    if (!pack)
        return 0;
    const std::size_t entries = std::min<std::size_t>(pack->entries().size(), 64);
    qorsdl::SpriteCache cache(fixture.renderer, *fixture.bag);
    cache.setImagePack(std::move(pack), {});
    const SDL_FRect to{0, 0, 32, 16};
    for (std::size_t i = 0; i < entries; ++i) {
        const int slot = static_cast<int>(i);
        if (qorsdl::Sprite* sprite = cache.get(slot))
            cache.draw(sprite, nullptr, &to);
        (void)cache.packImage(slot);
        (void)cache.hdScale(slot);
        (void)cache.decodeImage(slot);
    }
    cache.endFrame(SDL_GetTicks());
    return 0;
}

// Mutated scene maps through the map's image list: the input patches the
// scene map's bytes (four bytes each: offset in three, then the value), or,
// with the first byte's top bit, is a map container of its own. The list is
// made over the scene's things and a small HD pack, by the scene's own view
// and by the mutated map's when that builds. No crash, every id 0 or more,
// and the composites' bytes the sum over their distinct names.

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"

#include "qor/core/format_error.h"
#include "qor/video/image_pack.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct Fixture {
    qor::things::ThingDb things = qorsdl::test::sceneThings();
    qor::things::ModifierDb modifiers;
    qorsdl::ThingArt art{things};
    qor::map::MapFile scene = qorsdl::test::sceneMap().build();
    std::vector<std::uint8_t> sceneBytes = scene.bytes();
    qor::testdata::TempFolder folder;
    std::unique_ptr<qor::video::ImageBag> bag;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::SpriteCache> cache;
    std::unique_ptr<qorsdl::MapView> sceneView;

    Fixture() {
        const auto images = qorsdl::test::sceneImages();
        const auto files = qor::testdata::imageBagOf(images);
        const auto index = folder.write("video.idx", files.index);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag), index);
        surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        cache = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
        const auto pack = folder / "video_hd.qxp";
        qor::testdata::writeHdPack(pack, static_cast<std::uint32_t>(images.size()),
                                   {{0, qor::testdata::scaledPackImage(images[0], 2, "plain.pcx")},
                                    {4, qor::testdata::scaledPackImage(images[4], 3, "white.pcx")},
                                    {6, qor::testdata::scaledPackImage(images[6], 2, "edge.pcx")}},
                                   0);
        cache->setImagePack(qorsdl::openImagePack(pack, index), {});
        sceneView = std::make_unique<qorsdl::MapView>(scene, things, art, modifiers, 0);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void check(const qorsdl::MapView& view, const qor::map::MapFile& map, Fixture& f) {
    const qorsdl::PreloadList list = view.preloadList(map, f.art, *f.cache, "fuzz");
    for (const qorsdl::PreloadImage& image : list.images)
        if (image.id < 0)
            std::abort();
    // The composites again, from the tiles, once per name.
    std::set<std::string> names;
    std::uint64_t bytes = 0;
    for (const auto& tile : view.tiles_) {
        int base = -1, h = 1;
        if (const auto* ref = view.tileImage(tile.tile, tile.variation))
            base = f.cache->indexOf(*ref);
        if (base >= 0)
            h = f.cache->hdScale(base);
        for (const auto& edge : tile.edges)
            if (const auto* ref = view.tileImage(edge.tile, static_cast<std::int16_t>(edge.variation)))
                if (const int id = f.cache->indexOf(*ref); id >= 0)
                    h = std::max(h, f.cache->hdScale(id));
        if (h < 2)
            continue;
        const std::string name =
            (tile.key.empty() ? "tile:" + std::to_string(base) : tile.key) + "@x" + std::to_string(h);
        if (names.insert(name).second)
            bytes += 4 * (46ull * static_cast<unsigned>(h) + 4) * (46ull * static_cast<unsigned>(h) + 4);
    }
    if (bytes != list.compositeBytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    std::size_t at = 0;
    auto u8 = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    const std::uint8_t head = u8();
    std::vector<std::uint8_t> bytes;
    if (head & 0x80) {
        bytes.assign(data + at, data + size);
    } else {
        bytes = f.sceneBytes;
        for (int n = head % 17; n > 0; --n) {
            const std::size_t offset = (u8() | u8() << 8 | u8() << 16) % bytes.size();
            bytes[offset] = u8();
        }
    }
    std::unique_ptr<qor::map::MapFile> map;
    try {
        map = std::make_unique<qor::map::MapFile>(bytes.data(), bytes.size());
    } catch (const qor::FormatError&) {
        return 0;
    }
    check(*f.sceneView, *map, f);
    try {
        const qorsdl::MapView view(*map, f.things, f.art, f.modifiers, 0);
        check(view, *map, f);
    } catch (const qor::FormatError&) {
    }
    return 0;
}

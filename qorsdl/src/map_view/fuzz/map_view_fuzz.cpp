// Mutated scene maps through the map view. The input's first byte picks the
// mode (0, 1 or 3) and whether the rest is a whole map container or patches
// over the scene map's bytes (four bytes each: offset in three, then the
// value); the bytes after the map drive host-sent states and queries. Each
// view is drawn once on a software renderer over an image bag of solid
// colours. No crash, bounded memory, and a bad map only a FormatError.

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/map_view/tests/scene_fixture.h"

#include "qor/core/format_error.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

struct Fixture {
    qor::things::ThingDb things = qorsdl::test::sceneThings();
    qor::things::ModifierDb modifiers;
    qorsdl::ThingArt art{things};
    std::vector<std::uint8_t> sceneBytes = qorsdl::test::sceneMap().build().bytes();
    qor::testdata::TempFolder folder;
    std::unique_ptr<qor::video::ImageBag> bag;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::SpriteCache> cache;

    Fixture() {
        const auto files = qor::testdata::imageBagOf(qorsdl::test::sceneImages());
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        surface = SDL_CreateSurface(160, 120, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        cache = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Reads the input from the front; past its end, zeros.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t u8() { return at < size ? data[at++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
    float f32() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(u8()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    bool done() const { return at >= size; }
};

std::set<std::uint16_t> indexSet(Input& in) {
    std::set<std::uint16_t> out;
    for (int n = in.u8() % 5; n > 0; --n)
        out.insert(static_cast<std::uint16_t>(in.u8() % 12));
    return out;
}

void exercise(qorsdl::MapView& view, Input& in, Fixture& f) {
    std::vector<qorsdl::MapView::AddedWall> added;
    for (int n = in.u8() % 4; n > 0; --n) {
        qorsdl::MapView::AddedWall w;
        w.x = static_cast<std::int32_t>(in.u16()) - 100;
        w.y = static_cast<std::int32_t>(in.u16()) - 100;
        for (auto& b : w.bytes)
            b = in.u8();
        added.push_back(w);
    }
    const auto broken = indexSet(in);
    const auto opened = indexSet(in);
    const auto closed = indexSet(in);
    view.rebuildWalls(broken, opened, closed, added);

    std::map<std::uint32_t, std::uint8_t> doors;
    std::map<std::uint32_t, qorsdl::MapView::ObjectState> states;
    for (int n = in.u8() % 4; n > 0; --n) {
        doors[in.u8() % 8] = in.u8();
        qorsdl::MapView::ObjectState s;
        const std::uint8_t which = in.u8();
        if (which & 1)
            s.imageOverride = in.u8();
        if (which & 2)
            s.enabled = (in.u8() & 1) != 0;
        if (which & 4)
            s.status = static_cast<std::int32_t>(in.u16()) - 32768;
        if (which & 8)
            s.intensity = in.f32();
        if (which & 16)
            s.colour = qorsdl::MapView::Rgb{in.u8(), in.u8(), in.u8()};
        if (which & 32)
            s.locked = (in.u8() & 1) != 0;
        states[in.u8() % 8] = s;
    }
    view.applyDoorStates(doors);
    view.applyObjectStates(states);

    for (int n = 0; n < 8 && !in.done(); ++n) {
        const float x = in.f32(), y = in.f32();
        (void)view.regionAt(x, y);
        (void)view.groupAt(x, y);
        (void)view.regionGroup(x, y);
        (void)qorsdl::MapView::tileIdAt(x, y);
        (void)view.pickAt(nullptr, x, y);
    }
    for (const auto& light : view.lights_)
        (void)view.lightState(light, in.u16());

    const float zoom = 0.25f + static_cast<float>(in.u8() % 16) / 4;
    const qorsdl::Camera camera{static_cast<float>(in.u16() % 512), static_cast<float>(in.u16() % 512), zoom, 160, 120};
    view.renderFloorTarget(f.renderer, camera, *f.cache, nullptr, nullptr);
    view.draw(f.renderer, camera, *f.cache, nullptr, 0, nullptr, nullptr, nullptr);

    // Zoomed out: the floor in squares, then again where tiles changed.
    const qorsdl::Camera far{camera.x, camera.y, 0.125f + static_cast<float>(in.u8() % 8) / 10, 160, 120};
    if (view.floorInSquares(far, *f.cache)) {
        view.renderFloorSquares(f.renderer, far, *f.cache, nullptr);
        for (int n = 0; n < 4 && !in.done(); ++n) {
            const int col = in.u8() % 32, row = static_cast<int>(in.u8() % 33) - 1;
            qor::map::FloorTile tile;
            tile.tile = in.u8();
            tile.variation = static_cast<std::int16_t>(in.u8() % 4);
            view.setTile(col, row, (in.u8() & 1) ? &tile : nullptr);
        }
        const std::vector<SDL_FRect> changed = view.takeChangedFloor();
        view.renderFloorSquares(f.renderer, far, *f.cache, &changed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    Input in{data, size};
    const std::uint8_t head = in.u8();
    static constexpr int kModes[] = {0, 1, 3};
    const int mode = kModes[(head & 0x7F) % 3];

    std::vector<std::uint8_t> bytes;
    if (head & 0x80) {
        // A map container of its own: a length, then its bytes.
        const std::size_t length = std::min<std::size_t>(in.u16(), size - std::min(size, in.at));
        bytes.assign(data + in.at, data + in.at + length);
        in.at += length;
    } else {
        bytes = f.sceneBytes;
        for (int n = in.u8() % 17; n > 0; --n) {
            const std::size_t offset = (in.u8() | in.u8() << 8 | in.u8() << 16) % bytes.size();
            bytes[offset] = in.u8();
        }
    }

    std::unique_ptr<qorsdl::MapView> view;
    try {
        const qor::map::MapFile map(bytes.data(), bytes.size());
        view = std::make_unique<qorsdl::MapView>(map, f.things, f.art, f.modifiers, mode);
        view->reloadObjects(map);
    } catch (const qor::FormatError&) {
        return 0;
    }
    exercise(*view, in, f);
    view.reset();
    f.cache->endFrame(0);
    // The cache keeps every composite and recoloured image it made: started
    // afresh now and then, memory stays bounded over a long run.
    static int runs = 0;
    if (++runs % 256 == 0) {
        f.cache.reset();
        f.cache = std::make_unique<qorsdl::SpriteCache>(f.renderer, *f.bag);
    }
    return 0;
}

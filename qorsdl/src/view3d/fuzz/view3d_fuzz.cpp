// Mutated maps drawn through the 3D view. The input's first byte says
// whether the rest is a whole map container or patches over a walled room's
// bytes (four bytes each: offset in three, then the value); the bytes after
// the map give the frames' cameras, looks, tilts and wall heights. Each
// frame is drawn on a software renderer: no crash, every vertex finite,
// vertex counts multiples of 3 within the list, every order entry valid.

#include "qorsdl/src/view3d/tests/view3d_fixture.h"

#include "qor/core/format_error.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Fixture {
    qor::things::ThingDb things = qorsdl::test::viewThings();
    qor::things::ModifierDb modifiers;
    qorsdl::ThingArt art{things};
    std::vector<std::uint8_t> roomBytes;
    qor::testdata::TempFolder folder;
    std::unique_ptr<qor::video::ImageBag> bag;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qorsdl::SpriteCache> cache;
    qorsdl::View3D view;

    Fixture() {
        qor::testdata::MapBuilder b;
        b.writeEmptySections = true;
        for (std::uint8_t i = 0; i < 8; ++i) {
            b.addWall(static_cast<std::uint8_t>(40 + i), 40, static_cast<std::uint8_t>(i % 2), i % 7);
            b.addWall(40, static_cast<std::uint8_t>(40 + i), static_cast<std::uint8_t>(i), 0);
        }
        for (std::uint8_t x = 18; x < 26; ++x)
            for (std::uint8_t y = 18; y < 26; ++y)
                b.addFloor(x, y, static_cast<std::uint8_t>((x + y) % 2));
        b.addObject("Barrel", 1, 1000, 960);
        b.addObject("Crate", 2, 960, 1000);
        b.addObject("Obelisk", 3, 1040, 1000);
        b.addObject("Shelf", 4, 1000, 1040);
        b.addObject("Painting", 5, 940, 930);
        b.addObject("ExtentA", 6, 1010, 1010);
        b.addObject("Rug", 7, 990, 990);
        roomBytes = b.build().bytes();
        const auto files = qor::testdata::imageBagOf(qorsdl::test::viewImages());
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

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t u8() { return at < size ? data[at++] : 0; }
    float f32() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(u8()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

void check(const qorsdl::View3D& v) {
    for (const auto& vertex : v.vertices)
        for (float value :
             {vertex.lateral, vertex.depth, vertex.height, vertex.u, vertex.v, vertex.r, vertex.g, vertex.b, vertex.a})
            if (!std::isfinite(value))
                __builtin_trap();
    for (const auto& batch : v.batches)
        if (batch.count % 3 != 0 || std::uint64_t{batch.first} + batch.count > v.vertices.size())
            __builtin_trap();
    for (const auto& entry : v.order)
        if (entry.kind > 1 || entry.index >= (entry.kind == 0 ? v.batches.size() : v.screenSprites.size()))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    Input in{data, size};
    std::vector<std::uint8_t> bytes;
    if (in.u8() & 1) {
        const std::size_t wanted = in.u8() | in.u8() << 8;
        const std::size_t length = std::min<std::size_t>(in.at < size ? size - in.at : 0, wanted);
        bytes.assign(data + in.at, data + in.at + length);
        in.at += length;
    } else {
        bytes = f.roomBytes;
        for (int n = in.u8() % 17; n > 0; --n) {
            const std::size_t offset = (in.u8() | in.u8() << 8 | in.u8() << 16) % bytes.size();
            bytes[offset] = in.u8();
        }
    }
    std::unique_ptr<qorsdl::MapView> view;
    try {
        const qor::map::MapFile map(bytes.data(), bytes.size());
        view = std::make_unique<qorsdl::MapView>(map, f.things, f.art, f.modifiers, 0);
    } catch (const qor::FormatError&) {
        return 0;
    }
    for (int frames = 1 + in.u8() % 3; frames > 0; --frames) {
        qorsdl::Camera camera{1000, 1000, 1, 160, 120};
        if (in.u8() & 1) {
            const float x = in.f32(), y = in.f32();
            if (std::isfinite(x) && std::isfinite(y)) {
                camera.x = x;
                camera.y = y;
            }
        } else {
            camera.x = 900 + static_cast<float>(in.u8());
            camera.y = 900 + static_cast<float>(in.u8());
        }
        f.view.enabled = f.view.active = 1;
        f.view.setLook(in.f32(), in.f32());
        // As the console sets them: an angle to 60 degrees, a share to 1.
        const float tilt = in.f32(), walls = in.f32();
        f.view.tilt = std::isfinite(tilt) ? std::tan(std::clamp(tilt, 0.0f, 60.0f) * 0.017453292f) : 0;
        f.view.wallScale = std::isfinite(walls) ? std::clamp(walls, 0.0f, 1.0f) : 0;
        f.view.moveForward = in.u8() & 1;
        qorsdl::View3D::Frame frame;
        frame.renderer = f.renderer;
        frame.mapView = view.get();
        frame.sprites = f.cache.get();
        frame.camera = &camera;
        frame.thingArt = &f.art;
        frame.time = in.u8();
        f.view.draw(frame);
        check(f.view);
    }
    view.reset();
    f.cache->endFrame(0);
    static int runs = 0;
    if (++runs % 256 == 0) {
        f.view.releaseTextures();
        f.view.wallHeights.clear();
        f.view.opaqueRects.clear();
        f.cache.reset();
        f.cache = std::make_unique<qorsdl::SpriteCache>(f.renderer, *f.bag);
    }
    return 0;
}

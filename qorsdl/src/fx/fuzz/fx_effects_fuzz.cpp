// Random effect messages from the host, decoded as the client decodes them,
// queued at random frames over a few drawn objects of random types, places
// and enchantment words, advanced by random times, asked for marks, heights
// and lights and drawn to a software surface: no crash, no position of NaN,
// every list within its cap.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fake_messages.h"

#include "qor/net/fx_message.h"
#include "qor/video/image_bag.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "testdata/effect_types.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "testdata/fuzz_input.h"

namespace {

using Reader = qor::testdata::FuzzInput;

struct World {
    qor::things::ThingDb things = qor::testdata::effectThingDb();
    qorsdl::ThingArt art{things};
    SDL_Surface* surface = SDL_CreateSurface(160, 120, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder{"qor-fx-fuzz"};
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<qorsdl::SpriteCache> sprites;

    World() {
        std::vector<qor::testdata::DrawnImage> images;
        for (int i = 0; i < 6; ++i)
            images.push_back(qor::testdata::drawSolidImage(4, 4, 0x7FFF, -2, -2));
        const auto files = qor::testdata::imageBagOf(images);
        bag = std::make_unique<qor::video::ImageBag>(folder.write("video.bag", files.bag),
                                                     folder.write("video.idx", files.index));
        sprites = std::make_unique<qorsdl::SpriteCache>(renderer, *bag);
    }
};

// A float from the input's raw bits now and then (NaN, infinities, huge
// values), else a small whole number.
float position(Reader& in) {
    const auto kind = in.take<std::uint8_t>();
    if (kind < 32) {
        const auto bits = in.take<std::uint32_t>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    return static_cast<float>(in.take<std::int16_t>());
}

bool finite(float a, float b) {
    return std::isfinite(a) && std::isfinite(b);
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    qorsdl::Effects fx(world.things, world.art);
    Reader in{data, size};

    qorsdl::AnchorTable drawables;
    const auto typeCount = static_cast<std::uint32_t>(world.things.types.size());
    for (std::uint32_t id = 1; id <= 4; ++id) {
        auto& a = drawables[id == 4 ? 0x8001u : id];
        a.x = position(in);
        a.y = position(in);
        a.z = position(in);
        a.left = a.x - 4;
        a.top = a.y - 8;
        a.type = static_cast<std::uint16_t>(in.take<std::uint8_t>() % (typeCount + 2));
        a.enchantments = in.take<std::uint32_t>();
        a.facing = in.take<std::uint8_t>();
        a.animationState = in.take<std::uint8_t>();
        a.isCharacter = in.take<std::uint8_t>() & 1;
        a.visibleWhenInvisible = in.take<std::uint8_t>() & 1;
        a.state = in.take<std::uint8_t>() & 1;
    }
    fx.setViewRect(position(in), position(in), position(in), position(in));
    const float scale = in.take<float>();
    if (in.take<std::uint8_t>() & 1)
        fx.setExplosionScale([scale](float, float, std::optional<int>) { return std::optional<float>(scale); });

    double time = 1;
    const qorsdl::Camera camera{0, 0, 1, 160, 120};
    int rounds = 0;
    while (in.size > 0 && rounds++ < 64) {
        const auto op = in.take<std::uint8_t>();
        if (op < 160) {
            // A message: its code, then as many payload bytes as the input says.
            const std::size_t length = in.take<std::uint8_t>() % 24;
            std::vector<std::uint8_t> bytes(1 + length);
            bytes[0] = static_cast<std::uint8_t>(0x7C + op % 40);
            if (op % 41 == 40)
                bytes[0] = 0xF0;
            for (std::size_t i = 1; i < bytes.size(); ++i)
                bytes[i] = in.take<std::uint8_t>();
            const double stamp = time + in.take<std::int8_t>();
            const auto frame = stamp > 0 && stamp < 4e9 ? static_cast<std::uint32_t>(stamp) : 0u;
            qorsdl::fakeFxMessageBytes(fx, frame, bytes);
        } else if (op < 240) {
            time += static_cast<double>(in.take<std::uint8_t>()) / 16;
            if (op == 239)
                time = static_cast<double>(in.take<std::int32_t>());
            fx.advance(in.take<std::uint8_t>() & 1 ? &drawables : nullptr, nullptr, time);
            fx.beginFrame(nullptr, op & 1, op & 2);
            fx.draw(world.renderer, camera, nullptr, op & 4, true, op & 8);
            SDL_FlushRenderer(world.renderer);
        } else if (op < 246) {
            // What the live sprites ask of the effects, drawn at once.
            std::vector<qorsdl::MapView::SceneSprite> out;
            for (const auto& [id, a] : drawables) {
                fx.enchantSprites(a, id, 0, *world.sprites, out);
                fx.enchantSprites(a, id, 1, *world.sprites, out);
                (void)fx.heightOverride(id, a.type);
                if (auto l = fx.objectLight(id))
                    check(finite(l->x, l->y) && std::isfinite(l->intensity));
            }
            fx.sceneSprites(*world.sprites, out);
            for (const auto& sprite : out)
                if (sprite.draw)
                    sprite.draw(world.renderer, camera);
            SDL_FlushRenderer(world.renderer);
            std::vector<qorsdl::LightSource> lights;
            fx.lights(lights, op & 1);
            for (const auto& l : lights)
                check(finite(l.x, l.y) && std::isfinite(l.intensity));
        } else if (op < 250) {
            fx.clear();
        } else {
            drawables.erase(1 + op % 3);
        }
        check(fx.particles().size() <= qorsdl::Effects::kMaxParticles);
        check(fx.queue().size() <= qorsdl::Effects::kMaxQueued);
        for (const auto& b : fx.booms())
            check(!std::isnan(b.x) && !std::isnan(b.y) && !std::isnan(b.z) && !std::isnan(b.scale));
        for (const auto& p : fx.spriteParticles())
            check(!std::isnan(p.drawX) && !std::isnan(p.drawY));
        for (std::size_t i = 0; i < fx.particles().size(); ++i)
            check(!std::isnan(fx.particles()[i].drawX) && !std::isnan(fx.particles()[i].drawY));
        check(fx.links().size() <= qorsdl::Effects::kMaxLinks);
        check(fx.summons().size() <= qorsdl::Effects::kMaxSummons);
        check(fx.orbs().size() <= qorsdl::Effects::kMaxOrbs);
        check(fx.bubbles().size() <= qorsdl::Effects::kMaxParticles);
        check(fx.rainOrbs().size() <= qorsdl::Effects::kMaxParticles);
        check(fx.vortexOrbs().size() <= qorsdl::Effects::kMaxParticles);
        check(fx.puffs().size() <= qorsdl::Effects::kMaxParticles);
        check(fx.undeadOrbs().size() <= 43 * qorsdl::Effects::kMaxQueued);
        for (const auto& t : fx.trailSegments())
            check(finite(t.x0, t.y0) && finite(t.x1, t.y1));
        for (const auto& [id, t] : fx.tracks())
            check(finite(t.x, t.y) && finite(t.prevX, t.prevY) && std::isfinite(t.height));
        for (const auto& p : fx.puffs())
            check(finite(p.x, p.y) && std::isfinite(p.size));
    }
    return 0;
}

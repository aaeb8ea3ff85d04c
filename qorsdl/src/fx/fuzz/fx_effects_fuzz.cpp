// Random effect messages from the host, decoded as the client decodes them,
// queued at random frames over a few drawn objects, advanced by random times
// and drawn to a software surface: no crash, no position of NaN, every list
// within its cap.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fake_messages.h"

#include "qor/net/fx_message.h"
#include "testdata/effect_types.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    template <typename T>
    T take() {
        T v{};
        const std::size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};

struct World {
    qor::things::ThingDb things = qor::testdata::effectThingDb();
    qorsdl::ThingArt art{things};
    SDL_Surface* surface = SDL_CreateSurface(160, 120, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
};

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
    for (std::uint32_t id = 1; id <= 3; ++id) {
        auto& a = drawables[id];
        a.x = static_cast<float>(in.take<std::int16_t>());
        a.y = static_cast<float>(in.take<std::int16_t>());
        a.left = a.x - 4;
        a.top = a.y - 8;
    }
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
    }
    return 0;
}

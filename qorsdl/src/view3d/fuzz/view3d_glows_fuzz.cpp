// Random effect messages from the host advanced at random times, then the
// 3D view's effect glows and target ring built from them for an eye at a
// random place and look: every corner finite, the quads bounded by the
// effects' own caps, every glow batch within the vertex list.
#include "qorsdl/src/fx/effects.h"
#include "qorsdl/src/fx/fake_messages.h"
#include "qorsdl/src/view3d/view3d.h"

#include "testdata/effect_types.h"
#include "testdata/fuzz_input.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using Reader = qor::testdata::FuzzInput;

float value(Reader& in) {
    const auto kind = in.take<std::uint8_t>();
    if (kind < 24) {
        const auto bits = in.take<std::uint32_t>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    return static_cast<float>(in.take<std::int16_t>() & 0x1FFF);
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qor::things::ThingDb things = qor::testdata::effectThingDb();
    static qorsdl::ThingArt art{things};
    qorsdl::Effects fx(things, art);
    Reader in{data, size};
    double time = 1;
    int rounds = 0;
    while (in.size > 0 && rounds++ < 48) {
        const auto op = in.take<std::uint8_t>();
        if (op < 192) {
            const std::size_t length = in.take<std::uint8_t>() % 24;
            std::vector<std::uint8_t> bytes(1 + length);
            bytes[0] = static_cast<std::uint8_t>(0x7C + op % 40);
            for (std::size_t i = 1; i < bytes.size(); ++i)
                bytes[i] = in.take<std::uint8_t>();
            const auto frame = static_cast<std::uint32_t>(time) + in.take<std::uint8_t>() % 4;
            qorsdl::fakeFxMessageBytes(fx, frame, bytes);
        } else {
            time += static_cast<double>(in.take<std::uint8_t>()) / 8;
            fx.advance(nullptr, nullptr, time);
        }
    }
    qorsdl::View3D view;
    view.depthPass = qorsdl::DepthPass::withoutDevice();
    view.setLook(value(in), value(in));
    view.placeEye(value(in), value(in), 320, 200);
    view.targetRing.shown = 1;
    view.targetRing.x = value(in);
    view.targetRing.y = value(in);
    view.targetRing.radius = value(in);
    qorsdl::View3D::Frame frame;
    frame.effects = &fx;
    frame.thingArt = &art;
    view.buildEffectGlows(frame);
    view.buildTargetRing();
    const std::size_t bound = 2 * fx.particles().size() + 2 * fx.spriteParticles().size() + 3 * fx.orbs().size() +
                              fx.undeadOrbs().size() + 4 * 24 * fx.links().size() + fx.sentryRays().size() + 96;
    check(view.additiveQuads.size() + view.blendedQuads.size() <= bound);
    view.quadsToBatches();
    for (const auto& v : view.vertices)
        check(std::isfinite(v.lateral) && std::isfinite(v.depth) && std::isfinite(v.height) && std::isfinite(v.r) &&
              std::isfinite(v.a) && std::isfinite(v.u));
    for (const auto& b : view.batches)
        check(std::uint64_t{b.first} + b.count <= view.vertices.size() && b.count % 6 == 0);
    return 0;
}

// Random update streams for the movement smoothing and prediction: extreme
// positions and times, objects coming and going, inputs, walls and every
// mode. Nothing crashes and no position drawn is NaN.
#include "qorsdl/src/smoothing/interpolator.h"

#include "client/world.h"
#include "qor/nav/nav_map.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include "testdata/fuzz_input.h"

namespace {

using Reader = qor::testdata::FuzzInput;

std::int32_t wrapAdd(std::int32_t a, int b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void check(float v) {
    if (std::isnan(v))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const auto mode = in.take<std::uint8_t>();
    qorsdl::Interpolator interp;
    interp.interpolateObjects = (mode & 1) != 0;
    interp.interpolateView = (mode & 2) != 0;
    interp.glide = (mode & 4) != 0;
    interp.predict = (mode & 8) != 0;
    interp.averageLocal = (mode & 16) != 0;
    interp.otherUnits = static_cast<std::uint8_t>((mode >> 5) % 3);
    interp.predictor.enabled = interp.interpolateObjects;

    qor::bot::NavMap nav;
    std::map<std::uint16_t, qor::client::Drawable> objects;
    qorsdl::ClientFrame frame;
    frame.objects = &objects;
    frame.navMap = &nav;
    frame.localId = in.take<std::uint8_t>() % 8;
    double now = 0;
    int ops = 0;
    while (in.size > 0 && ops++ < 2000) {
        const auto op = in.take<std::uint8_t>();
        switch (op % 8) {
            case 0: { // an object placed, anywhere
                auto& d = objects[in.take<std::uint8_t>() % 8];
                d.x = in.take<std::int32_t>();
                d.y = in.take<std::int32_t>();
                d.z = in.take<std::int32_t>();
                break;
            }
            case 1: // an object moved a little
                if (!objects.empty()) {
                    auto& d = objects.begin()->second;
                    d.x = wrapAdd(d.x, in.take<std::int8_t>());
                    d.y = wrapAdd(d.y, in.take<std::int8_t>());
                }
                break;
            case 2:
                objects.erase(in.take<std::uint8_t>() % 8);
                break;
            case 3: // an applied update
                ++frame.updateCounter;
                frame.serverFrame = (op & 0x80) != 0 ? in.take<std::uint32_t>() : frame.serverFrame + (op >> 4) % 3;
                frame.updatesPerFrame = in.take<std::uint8_t>() % 6;
                frame.frameFraction =
                    frame.updatesPerFrame != 0
                        ? static_cast<double>((op >> 3) % frame.updatesPerFrame) / frame.updatesPerFrame
                        : 0;
                break;
            case 4: { // the local player's held position and state
                frame.viewKnown = (op & 0x10) != 0;
                frame.inGame = (op & 0x20) != 0 || (op & 0x40) != 0;
                frame.playerInPlay = (op & 0x40) == 0;
                frame.playerFlags = (op & 0x80) != 0 ? 0x8u : 0u;
                if (const auto* d = frame.find(frame.localId)) {
                    frame.viewX = wrapAdd(d->x, in.take<std::int8_t>() % 6);
                    frame.viewY = d->y;
                } else {
                    frame.viewX = in.take<std::int32_t>();
                    frame.viewY = in.take<std::int32_t>();
                }
                break;
            }
            case 5: // inputs sent
                frame.inputsSent += in.take<std::uint8_t>() % 40;
                frame.moving = (op >> 3) & 1;
                frame.hold = (op >> 4) & 1;
                frame.direction = in.take<std::uint8_t>();
                frame.targetValid = (op >> 5) & 1;
                frame.targetX = in.take<std::int32_t>();
                frame.targetY = in.take<std::int32_t>();
                break;
            case 6:
                nav.setWall(in.take<std::uint8_t>(), in.take<std::uint8_t>(), true);
                break;
            default: { // a frame drawn
                const auto step = in.take<std::int16_t>();
                now += (op & 0x80) != 0 ? step : std::abs(static_cast<int>(step)) % 100;
                interp.update(frame, now);
                if (auto v = interp.viewPosition()) {
                    check(v->first);
                    check(v->second);
                }
                for (const auto& [id, d] : objects) {
                    const auto p = interp.position(id, d);
                    check(p.x);
                    check(p.y);
                    check(p.z);
                }
                if (std::isnan(interp.delayMs()) || std::isnan(interp.renderTime))
                    __builtin_trap();
                break;
            }
        }
    }
    return 0;
}

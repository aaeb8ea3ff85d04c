// Random views, light sources and map light records: the grid is built and
// read without a crash, and no light at a point or cone angle comes of NaN.
#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/lighting/map_light.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "testdata/fuzz_input.h"

namespace {

using Reader = qor::testdata::FuzzInput;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    qorsdl::LightView view;
    view.centerX = in.take<float>();
    view.centerY = in.take<float>();
    view.scale = in.take<float>();
    view.width = in.take<std::int16_t>();
    view.height = in.take<std::int16_t>();
    const auto ambient = in.take<std::uint32_t>();
    const auto seed = in.take<std::uint32_t>();
    std::vector<qorsdl::LightSource> sources;
    while (in.size > 0 && sources.size() < 256) {
        qorsdl::LightSource s;
        // Near the view's centre most of the time, so that lights are kept.
        s.x = view.centerX + static_cast<float>(in.take<std::int8_t>()) * 4;
        s.y = view.centerY + static_cast<float>(in.take<std::int8_t>()) * 4;
        const auto kind = in.take<std::uint8_t>();
        s.intensity = (kind & 1) != 0 ? in.take<float>() : static_cast<float>(in.take<std::uint8_t>() % 80);
        s.red = in.take<std::uint8_t>();
        s.green = in.take<std::uint8_t>();
        s.blue = in.take<std::uint8_t>();
        s.negative = (kind >> 1) & 1;
        s.flicker = (kind >> 2) & 1;
        s.directional = (kind >> 3) & 1;
        s.id = in.take<std::uint32_t>();
        s.direction = in.take<std::uint16_t>();
        s.penumbra = in.take<std::uint16_t>();
        sources.push_back(s);
    }
    qorsdl::LightGrid grid;
    grid.build(view, ambient, sources.data(), sources.size(), seed);
    for (const auto& c : grid.cells)
        if (!(c.r >= 0 && c.r <= 255 && c.g >= 0 && c.g <= 255 && c.b >= 0 && c.b <= 255))
            __builtin_trap();
    for (const auto& s : sources) {
        if (grid.lightAt(s.x, s.y) > 0xFFFFFFu || grid.lightAt(s.x + 7.5f, s.y - 3.25f) > 0xFFFFFFu)
            __builtin_trap();
    }

    // A map light record's cone at a random time.
    Reader again{data, size};
    qor::map::xfer::InvisibleLight record;
    record.omni = again.take<std::uint32_t>();
    record.direction = again.take<std::uint16_t>();
    record.cone = again.take<std::uint16_t>();
    record.anim = again.take<std::uint16_t>();
    record.coneStep = again.take<std::uint16_t>();
    record.rotationSpeed = again.take<std::int16_t>();
    record.rotationMax = again.take<std::uint16_t>();
    for (auto& k : record.coneKeys)
        k = again.take<std::uint8_t>();
    qorsdl::MapLight light(record);
    light.targetX = again.take<float>();
    light.targetY = again.take<float>();
    light.hasTarget = (record.anim & 1) != 0;
    // The sanitizers catch a NaN or an out-of-range value converted to an
    // angle.
    const double time = again.take<double>(), fps = again.take<double>();
    const float x = again.take<float>(), y = again.take<float>();
    volatile auto direction = light.coneAt(time, fps, x, y).direction;
    (void)direction;
    return 0;
}

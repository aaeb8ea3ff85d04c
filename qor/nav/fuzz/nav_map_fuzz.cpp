// Builds a navigation map from random map sections (walls, windows, floor,
// objects at any float position, types with odd extents) and random links,
// then asks random lines and paths: nothing may crash or run without bound,
// and every path point is a cell centre, a link end or the goal.

#include "qor/nav/nav_map.h"

#include "qor/map/map_file.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t u8() {
        if (!size)
            return 0;
        --size;
        return *data++;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | u8();
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32() {
        std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 40 10"});
        b.addTypeOfClass("Fire", "DANGEROUS", {"EXTENT = CIRCLE 20"});
        b.addTypeOfClass("Huge", "OBSTACLE + DANGEROUS", {"EXTENT = BOX 1e30 -5"});
        b.addTypeOfClass("NotANumber", "IMMOBILE", {"EXTENT = CIRCLE nan"});
        b.addTypeOfClass("Negative", "OBSTACLE", {"EXTENT = CIRCLE -30"});
        b.addTypeOfClass("Short", "OBSTACLE", {"EXTENT = BOX 4"});
        b.addTypeOfClass("Infinite", "DANGEROUS", {"EXTENT = CIRCLE inf"});
        return b.parsed();
    }();
    return db;
}

const char* const kTypes[] = {"Crate", "Fire", "Huge", "NotANumber", "Negative", "Short", "Infinite", "Unknown"};

bool onGridPoint(qor::bot::PathPoint p) {
    return (p.x - 11) % 23 == 0 && (p.y - 11) % 23 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    qor::testdata::MapBuilder builder;
    for (int n = in.u8() % 64; n > 0; --n)
        builder.addWall(in.u8() % 255, in.u8(), in.u8() % 13);
    for (int n = in.u8() % 8; n > 0; --n)
        builder.windowWalls.walls.push_back({in.u32(), in.u32()});
    for (int n = in.u8() % 32; n > 0; --n)
        builder.addFloor(in.u8() % 128, in.u8() % 128, in.u8() % 8);
    for (int n = in.u8() % 16; n > 0; --n)
        builder.addObject(kTypes[in.u8() % 8], n, in.f32(), in.f32());
    qor::map::MapFile map = builder.build();
    // Now and then a section cut short.
    if (std::uint8_t cut = in.u8(); cut < map.sections.size() && (in.u8() & 1))
        map.sections[cut].data.resize(map.sections[cut].data.size() / 2);

    qor::bot::NavMap nav;
    try {
        nav = qor::bot::NavMap(map);
        nav.build(map, things());
        nav.applyFloor(map);
    } catch (const std::exception&) {
    }
    for (int n = in.u8() % 4; n > 0; --n)
        nav.links.push_back({in.i32() % 7000, in.i32() % 7000, in.i32(), in.i32(), in.f32(), in.u32(), in.u8()});
    nav.setLiveWalls({{in.i32() % 300, in.i32() % 300}}, {{in.u8(), in.u8()}});

    for (int n = 0; n < 4 && in.size; ++n) {
        qor::bot::PathPoint from{in.i32() % 8000, in.i32() % 8000};
        qor::bot::PathPoint to{in.i32(), in.i32()};
        if (in.u8() & 1)
            to = {to.x % 8000, to.y % 8000};
        (void)nav.lineClear(from, to, in.u8() & 1, in.u8() & 1);
        qor::bot::CellSet avoid{{in.u8(), in.u8()}};
        bool reached = false;
        std::vector<qor::bot::PathPoint> path = nav.findPath(from, to, (in.u8() & 1) ? &avoid : nullptr, &reached);
        for (qor::bot::PathPoint p : path) {
            bool linkEnd = false;
            for (const auto& link : nav.links)
                linkEnd |= (p.x == link.fromX && p.y == link.fromY) || (p.x == link.toX && p.y == link.toY);
            if (!(p == to || onGridPoint(p) || linkEnd))
                __builtin_trap();
        }
    }
    return 0;
}

#include "qor/map/polygons.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/map/map_file.h"

#include <string>

namespace qor::map {

namespace {

constexpr std::uint64_t storedPointSize = 12;
constexpr std::uint64_t smallestStoredPolygon = 1;

bool storesFlags(std::uint16_t version) {
    return version == 4;
}

} // namespace

Polygons readPolygons(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "Polygons");
    Polygons p;
    p.version = r.u16();
    if (p.version != 3 && p.version != 4)
        r.fail("unsupported version " + std::to_string(p.version));
    std::uint64_t points = r.checkCount(r.u32(), storedPointSize);
    p.points.reserve(points);
    for (std::uint64_t i = 0; i < points; ++i) {
        PolygonPoint pt;
        pt.id = r.u32();
        pt.x = r.f32();
        pt.y = r.f32();
        p.points.push_back(pt);
    }
    std::uint64_t count = r.checkCount(r.u32(), smallestStoredPolygon);
    p.polygons.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        mapedit::Polygon poly;
        poly.name = r.string(r.u8());
        auto light = r.take(3);
        poly.ambient = {light[0], light[1], light[2]};
        poly.minimapGroup = r.u8();
        std::uint16_t corners = r.u16();
        for (unsigned k = 0; k < corners; ++k)
            poly.corners.push_back(r.u32());
        poly.playerEnter = readScriptHandler(r);
        poly.monsterEnter = readScriptHandler(r);
        if (storesFlags(p.version))
            poly.flags = r.u32();
        p.polygons.push_back(std::move(poly));
    }
    r.expectEnd();
    return p;
}

void putPolygons(ByteWriter& w, const Polygons& p) {
    if (p.version != 3 && p.version != 4)
        throw FormatError("Polygons: can only write versions 3 and 4");
    w.putU16(p.version);
    w.putU32(checkCount32(p.points.size(), "Polygons"));
    for (const PolygonPoint& pt : p.points) {
        w.putU32(pt.id);
        w.putF32(pt.x);
        w.putF32(pt.y);
    }
    w.putU32(checkCount32(p.polygons.size(), "Polygons"));
    for (const mapedit::Polygon& poly : p.polygons) {
        w.putString8(poly.name);
        for (std::uint8_t c : poly.ambient)
            w.putU8(c);
        w.putU8(poly.minimapGroup);
        w.putU16(checkCount16(poly.corners.size(), "polygon points"));
        w.putU32s(poly.corners.data(), poly.corners.size()); // one put, also when empty
        putScriptHandler(w, poly.playerEnter);
        putScriptHandler(w, poly.monsterEnter);
        if (storesFlags(p.version))
            w.putU32(poly.flags);
    }
}

std::vector<std::uint8_t> writePolygons(const Polygons& p) {
    ByteWriter w;
    putPolygons(w, p);
    return std::move(w.bytes);
}

Polygons MapFile::polygons() const {
    return readSection("Polygons", readPolygons);
}

} // namespace qor::map

// The line of sight over hostile input: walls of any facing, material and
// cell, blockers with positions that are not numbers or far out of range and
// boxes with negative sides, any eye offset and camera; then every query.
// The polygon must stay inside the view and every row sorted with at most 32
// crossings. The travel links run over random map object records too.
// Input: [camera 14 bytes][eye offset 2][wall count 1][walls 4 each]
//        [blocker count 1][blockers 29 each][queries 16 each...].

#include "client/headless_client.h"
#include "client/sight_map.h"
#include "qor/map/wall_map.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Transporter", "TRANSPORTER", {"XFER = TransporterXfer"});
        b.addTypeOfClass("Elevator", "ELEVATOR", {"XFER = ElevatorXfer"});
        b.addTypeOfClass("Marker", "IMMOBILE", {});
        b.addWall("Stone", 1, 20);
        b.addWall("Glass", 4, 20);
        return b.parsed();
    }();
    return db;
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool has(std::size_t n) const { return at + n <= size; }
    std::uint8_t u8() { return has(1) ? data[at++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | static_cast<std::uint32_t>(u16()) << 16; }
    float f32() {
        const std::uint32_t bits = u32();
        float v = 0;
        std::memcpy(&v, &bits, 4);
        return v;
    }
};

void check(const qor::client::SightPass& p) {
    for (const qor::client::SightPoint& q : p.points)
        if (q.x < 0 || q.y < 0 || q.x >= p.rect.w || q.y >= p.rect.h)
            std::abort();
    for (std::size_t r = 0; r < p.rowCount(); ++r) {
        std::size_t n = 0;
        const std::int32_t* c = p.row(r, n);
        if (n > 32)
            std::abort();
        for (std::size_t k = 1; k < n; ++k)
            if (c[k - 1] > c[k])
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::client;
    Reader in{data, size};
    SightCamera camera;
    camera.x = in.f32();
    camera.y = in.f32();
    camera.zoom = static_cast<float>(in.u16()) / 256.0f - 1.0f;
    camera.width = in.u16() % 2100;
    camera.height = in.u16() % 1300;
    const auto eyeOffset = static_cast<std::int16_t>(in.u16());
    std::vector<qor::map::Wall> walls(in.u8());
    std::set<std::uint16_t> windows;
    for (qor::map::Wall& w : walls) {
        w.x = in.u8();
        w.y = in.u8();
        w.facing = in.u8();
        w.material = in.u8();
        if (w.material & 0x40)
            windows.insert(static_cast<std::uint16_t>(w.x << 8 | w.y));
        w.material &= 3;
    }
    std::vector<SightBlocker> blockers(in.u8());
    for (SightBlocker& b : blockers) {
        b.x = in.f32();
        b.y = in.f32();
        b.x2 = in.f32();
        b.y2 = in.f32();
        b.radius = in.f32();
        b.boxA = in.f32();
        b.boxB = in.f32();
        b.id = static_cast<std::int32_t>(in.u8());
    }
    SightMap map;
    map.classicCulling = in.u8() & 1;
    map.build(camera, walls.data(), walls.size(), windows, &things(), blockers.data(), blockers.size(), eyeOffset);
    check(map.viewPass);
    if (!map.classicCulling)
        check(map.extendedPass);
    for (const SightBlocker& b : blockers)
        (void)map.blockerSeen(b.id);
    for (const qor::map::Wall& w : walls) {
        (void)map.wallPass().wallPiece(w.x, w.y, w.facing,
                                       windows.contains(static_cast<std::uint16_t>(w.x << 8 | w.y)));
        (void)map.viewPass.cellAt(w.x, w.y);
    }
    (void)map.viewPass.breakEdges();
    while (in.has(16)) {
        const float x = in.f32(), y = in.f32(), x2 = in.f32();
        const std::uint8_t flags = in.u8(), w = in.u8(), h = in.u8(), facing = in.u8();
        (void)map.visibleFraction(x, y);
        (void)map.visibleFraction(x2, y);
        SightType type;
        type.classFlags = flags & 1 ? 0x80 : 0;
        type.doorFlags = flags & 2 ? 4 : 0;
        type.blocksSight = flags & 4 ? 1 : 0;
        type.radius = flags & 8 ? x2 : 0;
        type.hasBox = flags & 16 ? 1 : 0;
        type.boxA = x2;
        type.boxB = -x2;
        type.bottomHeight = y;
        type.topHeight = x;
        (void)map.drawableVisibility(type, facing, {facing - 128, 23 - facing}, SpriteSize{1, w, h}, x, y, x2);
        (void)map.viewPass.pointInPolygon(static_cast<std::int32_t>(w) * 9, static_cast<std::int32_t>(h) * 7);
    }

    // Travel links over the same bytes read as map object records.
    Reader objects{data, size};
    std::vector<MapObject> records(objects.u8() % 64);
    for (MapObject& o : records) {
        o.type = objects.u8() % 5;
        o.x = objects.f32();
        o.y = objects.f32();
        o.extent = objects.u8();
        o.flags = objects.u8() & 1 ? 0x01000000 : 0;
        o.data.resize(objects.u8() % 8);
        for (std::uint8_t& byte : o.data)
            byte = objects.u8() & 7;
    }
    const auto links = HeadlessClient::travelLinks(records, things());
    if (links.size() > records.size() * 2)
        std::abort();
    return 0;
}

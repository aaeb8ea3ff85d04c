// Positions from map records, saves, scripts and clients may be anything:
// wall, floor, sight and placement queries from random, far and non-finite
// points end, stay inside the wall grid and the object grid, and answer
// with objects of the world or none.

#include "server/motion/sight.h"
#include "server/world/world.h"

#include "testdata/thing_db_builder.h"

#include "qor/things/thing_db.h"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

TEST(GeometryHostileInput, RandomAndNonFinitePositionsNeverLeaveTheGrids) {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Pillar", "IMMOBILE", {"EXTENT = CIRCLE 10", "FLAGS = SHADOW"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20", "FLAGS = SHADOW"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "FLAGS = SHADOW"});
    const auto things = b.parsed();

    World w;
    w.flags = world_flag::Solo;
    w.wallMaterialFlags = {1, 0, 2};
    w.floor.assign(floorGridSize * floorGridSize, FloorCell{});
    w.noTeleportKinds = {false, true};
    std::minstd_rand rng(4242);
    std::uniform_int_distribution<int> cell(0, 255), small(0, 15), byte(0, 255);
    for (int i = 0; i < 4000; ++i) {
        WallCell& c = *w.makeWallCell(cell(rng), cell(rng)).first;
        c.facing = static_cast<std::uint8_t>(small(rng));
        c.material = static_cast<std::uint8_t>(small(rng) % 4);
        c.secret = small(rng) == 0;
        c.openness = static_cast<std::uint8_t>(byte(rng));
        c.window = small(rng) == 1;
    }
    for (FloorCell& f : w.floor) {
        f.top.kind = static_cast<std::uint16_t>(small(rng) == 0 ? 0xFFFF : small(rng));
        if (small(rng) < 3)
            f.top.edges.push_back({static_cast<std::uint16_t>(byte(rng)), static_cast<std::uint8_t>(small(rng)),
                                   static_cast<std::uint8_t>(small(rng)), static_cast<std::uint8_t>(byte(rng))});
    }

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::array<float, 10> odd{nan, inf, -inf, 1e30f, -1e30f, 3e9f, -5, 5950, 0, -0.0f};
    std::uniform_real_distribution<float> pos(-200, 6200);
    auto anyPos = [&]() { return small(rng) < 3 ? odd[static_cast<std::size_t>(byte(rng)) % odd.size()] : pos(rng); };

    std::vector<std::uint32_t> ids;
    const char* kinds[] = {"Ghoul", "Hero", "Pillar", "Crate", "Door"};
    for (int i = 0; i < 300; ++i) {
        ServerObject* o = w.createObject(things, kinds[i % 5], pos(rng), pos(rng));
        ASSERT_NE(o, nullptr);
        if (o->classes & object_class::PLAYER)
            o->playerData.make();
        o->doorCurrentSwing = static_cast<std::uint8_t>(byte(rng));
        o->enchantments = static_cast<std::uint32_t>(rng());
        o->team = static_cast<std::uint8_t>(small(rng) % 3);
        ids.push_back(o->id);
    }
    w.updateGrid();
    // Some objects hold positions the grid never saw.
    for (std::size_t i = 0; i < ids.size(); i += 7) {
        ServerObject* o = w.objectById(ids[i]);
        o->x = anyPos();
        o->y = anyPos();
    }

    auto isObjectOrNone = [&](const ServerObject* o) { return !o || w.objectById(o->id) == o; };
    std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
    std::array<RayPoint, 2> points;
    for (int i = 0; i < 3000; ++i) {
        const float x0 = anyPos(), y0 = anyPos(), x1 = anyPos(), y1 = anyPos();
        RayHit hit{0, 0, -1, -1};
        if (!w.traceRay(static_cast<std::uint32_t>(byte(rng)), &hit, x0, y0, x1, y1) && hit.cellX != -1) {
            ASSERT_TRUE(hit.cellX >= 0 && hit.cellX < 256 && hit.cellY >= 0 && hit.cellY < 256);
        }
        const int n = w.wallHitInCell(cell(rng) - 20, cell(rng) - 20, Segment{x0, y0, x1, y1}, points,
                                      static_cast<std::uint32_t>(byte(rng)));
        ASSERT_TRUE(n >= 0 && n <= 2);
        const std::int32_t shape = w.wallShapeAt(cell(rng), cell(rng), static_cast<std::uint32_t>(byte(rng)));
        ASSERT_TRUE(shape >= -1 && shape <= 127);
        w.floorTypeAt(x0, y0);
        w.tileBit(x1, y1);
        segmentsCross(Segment{x0, y0, x1, y1}, Segment{y0, x1, x0, y1});

        ServerObject& a = *w.objectById(ids[pick(rng)]);
        ServerObject& c = *w.objectById(ids[pick(rng)]);
        w.canPerceive(a, c, static_cast<std::uint32_t>(small(rng) & 1));
        ASSERT_TRUE(isObjectOrNone(w.nearestFoe(a, anyPos())));
        const RayPoint at{x0, y0};
        ASSERT_TRUE(isObjectOrNone(w.spellTarget(small(rng) < 8 ? &at : nullptr, small(rng) < 12 ? &a : nullptr,
                                                 static_cast<std::uint32_t>(byte(rng)), small(rng) % 3,
                                                 small(rng) < 4 ? &c : nullptr, anyPos())));
        const float radius = anyPos();
        const RayPoint spot = w.clearPointNear(rng, x0, y0, radius);
        if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(radius)) {
            ASSERT_TRUE(std::isfinite(spot.x) && std::isfinite(spot.y));
        }
        if (i % 10 == 0) {
            w.teleportObject(a, 1, x1, y1);
            w.placeObject(c, 1, anyPos(), anyPos());
            w.jiggle(byte(rng), x0, y1);
        }
    }
    w.updateSecretWalls();
    // Every object still linked lies in a grid cell.
    for (const GridEntry& e : w.objectGrid.entries) {
        if (!e.inUse || !e.linked)
            continue;
        for (const CellLink& l : e.links)
            ASSERT_TRUE(l.cx >= 0 && l.cx < gridCells && l.cy >= 0 && l.cy < gridCells);
    }
}

} // namespace
} // namespace qor::server

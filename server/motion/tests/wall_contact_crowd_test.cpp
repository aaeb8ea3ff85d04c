// Crowds among walls of every shape, and points over a floor of every edge
// piece, give the same contacts, positions and floor types as the plain
// wall and floor tests gave: the hashes below were recorded from them.
#include "server/motion/contact_rules.h"
#include "server/motion/wall_grid.h"
#include "server/tests/value_hash.h"
#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace qor::server {
namespace {

using namespace object_flag;

qor::things::ThingDb wallCrowdThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 10", "COLLIDE = MonsterCollide", "HEALTH = 20", "MASS = 3"});
    b.addTypeOfClass("Imp", "MONSTER", {"EXTENT = CIRCLE 6", "COLLIDE = MonsterCollide", "HEALTH = 10"});
    b.addTypeOfClass("Giant", "MONSTER", {"EXTENT = CIRCLE 30", "COLLIDE = MonsterCollide", "HEALTH = 90"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20", "COLLIDE = CrateCollide", "MASS = 5"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "COLLIDE = PlayerCollide"});
    // Beams about 61, 64 and 74 wall cells wide.
    b.addTypeOfClass("BeamShort", "OBSTACLE", {"EXTENT = BOX 2000 20", "COLLIDE = CrateCollide", "MASS = 5"});
    b.addTypeOfClass("BeamEdge", "OBSTACLE", {"EXTENT = BOX 2090 20", "COLLIDE = CrateCollide", "MASS = 5"});
    b.addTypeOfClass("BeamLong", "OBSTACLE", {"EXTENT = BOX 2400 20", "COLLIDE = CrateCollide", "MASS = 5"});
    return b.parsed();
}

using Hash = test::ValueHash;

// A field of walls of every shape, windows and half-open secret walls among
// them, with a crowd driven about it: each member is pulled to a spot of its
// own that moves now and then, so that it runs along walls, into their ends
// and round their corners.
struct WallCrowd {
    qor::things::ThingDb things = wallCrowdThings();
    Simulation sim{things, test::testOptions()};
    std::vector<ServerObject*> objects;
    std::vector<std::pair<float, float>> goals;
    std::minstd_rand rng;
    // The field's first and last cell along either axis.
    std::int32_t first = 60, last = 80;

    WallCrowd(unsigned seed, int people, std::int32_t from = 60, std::int32_t to = 80)
        : rng(seed), first(from), last(to) {
        World& w = *sim.world;
        for (std::int32_t x = first; x <= last; ++x)
            for (std::int32_t y = first; y <= last; ++y) {
                const bool even = ((x + y) & 1) == 0;
                if (rng() % 100 >= (even ? 45u : 6u))
                    continue;
                WallCell& c = *w.makeWallCell(x, y).first;
                c.facing = static_cast<std::uint8_t>(rng() % wallShapeCount);
                c.window = rng() % 8 == 0 ? 1 : 0;
                if (rng() % 10 == 0) {
                    c.secret = 1;
                    c.openness = static_cast<std::uint8_t>(rng() % 24);
                }
            }
        const char* kinds[] = {"Ghoul", "Ghoul", "Imp", "Imp", "Giant", "Crate", "Hero"};
        for (int i = 0; i < people; ++i) {
            ServerObject* o = w.createObject(things, kinds[rng() % std::size(kinds)], spot(), spot());
            // Small flyers see no windows.
            if (rng() % 6 == 0)
                o->flags |= AIRBORNE;
            objects.push_back(o);
            goals.emplace_back(spot(), spot());
        }
        w.updateGrid();
    }

    float spot() { return std::uniform_real_distribution<float>(23.0f * first, 23.0f * (last + 1))(rng); }

    // One frame; the hash takes every contact in order and every position.
    void frame(std::uint32_t number, Hash& hash) {
        World& w = *sim.world;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            ServerObject* o = objects[i];
            if (rng() % 30 == 0)
                goals[i] = {spot(), spot()};
            o->pushX = (goals[i].first - o->x) * 0.05f;
            o->pushY = (goals[i].second - o->y) * 0.05f;
            w.queueContact(*o);
        }
        std::vector<ContactEvent> events;
        w.contactStep(sim.rng, number, &events);
        for (const ContactEvent& e : events) {
            hash.add(static_cast<std::uint64_t>(e.mover) << 32 | e.other);
            hash.add(e.x);
            hash.add(e.y);
        }
        for (ServerObject* o : objects) {
            o->x = o->frameStartX = o->newX;
            o->y = o->frameStartY = o->newY;
            o->pushX = o->pushY = 0;
            hash.add(o->x);
            hash.add(o->y);
            hash.add(o->vx);
            hash.add(o->vy);
            if (o->playerData) {
                hash.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(o->playerData->wallContact[0])));
                hash.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(o->playerData->wallContact[1])));
            }
        }
    }
};

TEST(WallContactCrowd, CrowdsAmongEveryWallShapeMeetTheWallsAsBefore) {
    struct Case {
        unsigned seed;
        int people;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {1, 150, 4280659174254572090ull},
        {2, 300, 15726882456896996766ull},
        {3, 60, 5895772905485570347ull},
    };
    for (const Case& c : cases) {
        WallCrowd crowd(c.seed, c.people);
        Hash hash;
        std::uint64_t wallEvents = 0;
        for (std::uint32_t f = 1; f <= 60; ++f)
            crowd.frame(f, hash);
        // The probes see the same walls.
        for (ServerObject* o : crowd.objects) {
            float depth = 0;
            const std::int32_t cx = wallCellOf(o->x), cy = wallCellOf(o->y);
            for (std::int32_t dx = -1; dx <= 1; ++dx)
                for (std::int32_t dy = -1; dy <= 1; ++dy)
                    if (o->shapeKind == 2)
                        probeCircleWall(*crowd.sim.world, *o, o->x, o->y, cx + dx, cy + dy, depth);
            hash.add(depth);
            wallEvents += depth > 0 ? 1 : 0;
        }
        EXPECT_GT(wallEvents, 0u) << "seed " << c.seed;
        EXPECT_EQ(hash.h, c.hash) << "seed " << c.seed;
    }
}

// Fields at the grid's corners, where boxes reach past its edges, and
// across the cells where the grid's presence words meet (64, 128, 192).
TEST(WallContactCrowd, CrowdsAtTheGridsEdgesAndItsWordSeamsMeetTheWallsAsBefore) {
    struct Case {
        unsigned seed;
        std::int32_t from, to;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {4, 0, 14, 12724193418315811023ull},
        {5, 241, 255, 2173105631052599057ull},
        {6, 122, 134, 1384519613149409915ull},
        {7, 186, 197, 12892065710447710145ull},
    };
    for (const Case& c : cases) {
        WallCrowd crowd(c.seed, 120, c.from, c.to);
        Hash hash;
        for (std::uint32_t f = 1; f <= 50; ++f)
            crowd.frame(f, hash);
        EXPECT_EQ(hash.h, c.hash) << "seed " << c.seed;
    }
}

// Boxes whose cells span about the width of a row's presence word, below,
// at and past it, driven across a wide field of walls.
TEST(WallContactCrowd, BoxesAboutAPresenceWordWideMeetTheWallsAsBefore) {
    WallCrowd crowd(8, 0, 30, 140);
    World& w = *crowd.sim.world;
    for (const char* kind : {"BeamShort", "BeamEdge", "BeamLong", "BeamShort", "BeamEdge", "BeamLong"}) {
        crowd.objects.push_back(w.createObject(crowd.things, kind, crowd.spot(), crowd.spot()));
        crowd.goals.emplace_back(crowd.spot(), crowd.spot());
    }
    w.updateGrid();
    Hash hash;
    for (std::uint32_t f = 1; f <= 40; ++f)
        crowd.frame(f, hash);
    EXPECT_EQ(hash.h, 5196192268591893069ull);
}

// Circles set exactly on the marks of a wall cell's geometry: its corners
// and edges, its wall points, a radius away from a diagonal, its centre, and
// off every finite place. Each stands alone beside one cell of each shape.
TEST(WallContactCrowd, CirclesOnTheMarksOfAWallCellMeetItAsBefore) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float r = 10, cornerX = 23.0f * 40, cornerY = 23.0f * 40;
    const std::pair<float, float> marks[] = {
        {0, 0},
        {23, 23},
        {23, 0},
        {0, 23},
        {11.5f, 11.5f},
        {11.5f, 0},
        {0, 11.5f},
        {23, 11.5f},
        {-r, 0},
        {0, -r},
        {r * 0.70710677f, -r * 0.70710677f},
        {-r, -r},
        {23 + r, 23},
        {11.5f + r, 11.5f},
        {23, -r},
        {nan, 11.5f},
        {11.5f, nan},
        {-0.0f, -0.0f},
        {std::nextafter(23.0f, 0.0f), 0},
    };
    Hash hash;
    std::uint64_t touches = 0;
    for (const char* kind : {"Ghoul", "Hero"})
        for (std::uint8_t shape = 0; shape < wallShapeCount; ++shape)
            for (auto [mx, my] : marks) {
                WallCrowd field(1, 0, 0, -1);
                World& w = *field.sim.world;
                w.makeWallCell(40, 40).first->facing = shape;
                ServerObject* o = w.createObject(field.things, kind, cornerX + mx, cornerY + my);
                w.updateGrid();
                w.queueContact(*o);
                std::vector<ContactEvent> events;
                w.contactStep(field.sim.rng, 1, &events);
                for (const ContactEvent& e : events) {
                    hash.add(static_cast<std::uint64_t>(e.other));
                    hash.add(e.x);
                    hash.add(e.y);
                    touches += e.other == wallContactId ? 1 : 0;
                }
                hash.add(o->newX);
                hash.add(o->newY);
                hash.add(o->vx);
                hash.add(o->vy);
            }
    EXPECT_GT(touches, 0u);
    EXPECT_EQ(hash.h, 3991864407093642834ull);
}

// A floor of random tiles with random edge pieces, asked at random points
// over and beyond the lattice and at the edges of its tiles.
TEST(FloorTypeCrowd, PointsOverARandomFloorGiveTheTypesTheyGaveBefore) {
    World w;
    std::minstd_rand rng(11);
    w.floor.assign(floorGridSize * floorGridSize, FloorCell{});
    for (FloorCell& c : w.floor)
        for (FloorTile* t : {&c.top, &c.bottom}) {
            if (rng() % 5 == 0)
                continue;
            t->kind = static_cast<std::uint16_t>(rng() % 12);
            for (std::uint32_t e = rng() % 4; e > 0; --e)
                t->edges.push_back({static_cast<std::uint16_t>(rng() % 12), static_cast<std::uint8_t>(rng() % 5),
                                    static_cast<std::uint8_t>(rng() % 5), static_cast<std::uint8_t>(rng() % 16)});
        }
    // Asked from the halves' records, then from the table of their kinds.
    const std::minstd_rand asked = rng;
    for (const bool indexed : {false, true}) {
        if (indexed)
            w.indexFloor();
        rng = asked;
        Hash hash;
        FloorMemo memo;
        std::uint64_t memoDiffers = 0;
        auto ask = [&](float x, float y) {
            const std::int32_t type = w.floorTypeAt(x, y);
            hash.add(static_cast<std::uint64_t>(type + 2));
            memoDiffers += w.floorTypeAt(x, y, memo) != type ? 1 : 0;
        };
        std::uniform_real_distribution<float> anywhere(-200, 46 * floorGridSize + 200);
        for (int i = 0; i < 200000; ++i)
            ask(anywhere(rng), anywhere(rng));
        // The lattice's edges, its tiles' edges and the points either side of them.
        for (int i = 0; i < 20000; ++i) {
            const float x = -11.5f + 46.0f * static_cast<float>(rng() % 130) + static_cast<float>(rng() % 47);
            const float y = -11.5f + 46.0f * static_cast<float>(rng() % 130) + static_cast<float>(rng() % 47);
            for (float ex : {x, std::nextafter(x, -1e9f), std::nextafter(x, 1e9f)})
                for (float ey : {y, std::nextafter(y, -1e9f), std::nextafter(y, 1e9f)})
                    ask(ex, ey);
        }
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        for (float v : {nan, inf, -inf, 1e30f, -1e30f, 3e9f, -3e9f, 0.0f, -0.0f})
            for (float u : {v, 100.0f, 3000.0f}) {
                ask(u, v);
                ask(v, u);
            }
        EXPECT_EQ(hash.h, 11309861292546275936ull) << (indexed ? "from the table" : "from the records");
        EXPECT_EQ(memoDiffers, 0u);
    }
}

} // namespace
} // namespace qor::server

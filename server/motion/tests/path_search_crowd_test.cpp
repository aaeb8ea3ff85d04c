// Path searches over crowded random worlds: walls of every shape, doors shut,
// open, locked and owned, windows, secret walls, lava, obstacles, fire,
// trees, a transporter pair and waypoints; walkers, fliers, fire-proof
// creatures, key holders and owned creatures. Every answer (points, portals,
// status, waypoint numbers) and the random draws each search made are folded
// into one hash per world. The hashes were recorded from the plain searches
// before any of them was made faster: a faster search must find the same way
// for every creature, bit for bit, and draw the same numbers. They were
// taken again when shut doors came to be read by the world's direction
// table, as the wall test reads them; nothing else changed then.

#include "server/motion/path_search.h"
#include "server/tests/map_fixture.h"
#include "server/tests/value_hash.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace qor::server {
namespace {

using qor::testdata::MapBuilder;

constexpr int area = 96; // cells each way that the walls and objects fill

float centre(int c) {
    return static_cast<float>(c) * 23 + 11.5f;
}

qor::things::ThingDb crowdThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Flame", "FIRE", {"EXTENT = CIRCLE 5"});
    b.addTypeOfClass("Stump", "IMMOBILE", {"EXTENT = CIRCLE 12"});
    b.addTypeOfClass("SilverKey", "KEY", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Teleporter", "TRANSPORTER", {"EXTENT = CIRCLE 5", "FLAGS = NO_COLLIDE"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

struct Hash : test::ValueHash {
    using test::ValueHash::add;
    // How many answers of each status, and how many listed a portal: the
    // worlds must show every kind of answer.
    int statuses[3] = {0, 0, 0};
    int withPortals = 0;
    void add(const PathResult& r) {
        ++statuses[std::clamp(r.status, 0, 2)];
        withPortals += !r.portals.empty();
        add(static_cast<std::uint64_t>(r.points.size()));
        for (auto [x, y] : r.points) {
            add(x);
            add(y);
        }
        add(static_cast<std::uint64_t>(r.portals.size()));
        for (std::uint32_t p : r.portals)
            add(static_cast<std::uint64_t>(p));
        add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.status)));
    }
};

struct Crowd {
    qor::things::ThingDb things = crowdThings();
    World world;
    std::minstd_rand pick; // chooses the searches
    std::minstd_rand rng;  // the searches' own draws
    std::vector<ServerObject*> movers, movable, doors;
    std::vector<WallCell*> secrets;

    // A world with or without waypoints, and with or without doors that
    // have an owner (a search meeting one shut tosses a coin).
    Crowd(std::uint32_t seed, bool waypoints, bool ownedDoors) : pick(seed), rng(seed * 31 + 5) {
        MapBuilder b;
        auto cellIn = [&](int lo, int hi) { return static_cast<int>(pick() % static_cast<unsigned>(hi - lo)) + lo; };
        for (int i = 0; i < area * area / 7; ++i)
            b.addWall(static_cast<std::uint8_t>(cellIn(0, area)), static_cast<std::uint8_t>(cellIn(0, area)),
                      static_cast<std::uint8_t>(cellIn(0, 11)));
        for (int i = 0; i < 60; ++i)
            b.addFloor(static_cast<std::uint8_t>(cellIn(0, area)), static_cast<std::uint8_t>(cellIn(0, area)), 6);
        std::uint32_t extent = 10;
        for (int i = 0; i < 40; ++i) {
            auto& d = b.addObject("Door", extent++, centre(cellIn(1, area - 1)), centre(cellIn(1, area - 1)));
            d.data =
                test::doorData(static_cast<std::uint32_t>(cellIn(0, 32)), static_cast<std::uint32_t>(cellIn(0, 6)));
        }
        for (int i = 0; i < 50; ++i)
            b.addObject(i % 3 == 0 ? "Stump" : "Chest", extent++, centre(cellIn(0, area)) + 5,
                        centre(cellIn(0, area)) - 3);
        for (int i = 0; i < 25; ++i)
            b.addObject("Flame", extent++, centre(cellIn(0, area)), centre(cellIn(0, area)));
        auto link = [](std::uint32_t to) {
            std::vector<std::uint8_t> d(12, 0);
            d[0] = static_cast<std::uint8_t>(to);
            return d;
        };
        b.addObject("Teleporter", 200, centre(20), centre(20)).data = link(201);
        b.addObject("Teleporter", 201, centre(70), centre(75)).data = link(200);
        const std::uint32_t waypointCount = waypoints ? 40 : 0;
        for (std::uint32_t i = 1; i <= waypointCount; ++i)
            b.addWaypoint(i, centre(cellIn(0, area)), centre(cellIn(0, area)));
        for (std::uint32_t i = 1; i <= waypointCount; ++i)
            for (int k = 0; k < 3; ++k)
                b.linkWaypoints(i, static_cast<std::uint32_t>(cellIn(1, 41)), k == 2 ? 0x01 : 0x80);
        world.readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});

        for (auto& [id, o] : world.objects) {
            if (o.classes & object_class::DOOR)
                doors.push_back(&o);
            else if (o.classes & (object_class::OBSTACLE | object_class::FIRE))
                movable.push_back(&o);
        }
        // Some doors owned (a coin toss each time a search meets them),
        // some standing open.
        for (std::size_t i = 0; i < doors.size(); ++i) {
            if (ownedDoors && i % 5 == 1)
                doors[i]->ownerId = 1;
            if (i % 4 == 2)
                doors[i]->doorCurrentSwing = static_cast<std::uint8_t>(doors[i]->doorDirection + 3);
        }
        int k = 0;
        for (auto& [cell, wall] : world.wallRecords) {
            ++k;
            if (wall.doorId)
                continue;
            if (k % 9 == 0)
                wall.window = 1;
            if (k % 13 == 0) {
                wall.secret = 1;
                secrets.push_back(&wall);
            }
        }
        world.noteWallChange();
        for (int i = 0; i < 6; ++i)
            movers.push_back(world.createObject(things, "Ghoul", centre(5), centre(5)));
        movers[1]->flags |= object_flag::AIRBORNE;
        movers[2]->subclasses |= monster_subclass::IMMUNE_FIRE;
        movers[4]->ownerId = movers[0]->id;
        for (int i : {3, 4}) {
            ServerObject* key = world.createObject(things, "SilverKey", 0, 0);
            key->holderId = movers[static_cast<std::size_t>(i)]->id;
            movers[static_cast<std::size_t>(i)]->inventory.push_back(key->id);
        }
        for (int i = 0; i < 8; ++i)
            world.createObject(things, i % 2 ? "Hero" : "Ghoul", centre(cellIn(0, area)), centre(cellIn(0, area)));
        world.updateGrid();
    }

    int cellNear(int c, int reach) {
        return c + static_cast<int>(pick() % static_cast<unsigned>(2 * reach + 1)) - reach;
    }
    float within(int lo, int hi) {
        return static_cast<float>(lo) * 23 +
               static_cast<float>(pick() % static_cast<unsigned>((hi - lo) * 23 * 4)) / 4.0f;
    }

    // Between searches the world changes as a frame would change it:
    // obstacles and fire move, doors swing, secret walls open and shut.
    void stir() {
        for (int i = 0; i < 4; ++i) {
            ServerObject* o = movable[pick() % movable.size()];
            o->x = within(0, area);
            o->y = within(0, area);
        }
        ServerObject* d = doors[pick() % doors.size()];
        d->doorCurrentSwing = static_cast<std::uint8_t>(
            d->doorCurrentSwing == d->doorDirection ? d->doorDirection + 2 + pick() % 5 : d->doorDirection);
        WallCell* s = secrets[pick() % secrets.size()];
        s->openness = static_cast<std::uint8_t>(pick() % 24);
        s->secretFlags = static_cast<std::uint8_t>(pick() % 4 == 0 ? 2 : 0);
        world.noteWallChange();
        world.obstaclesCurrent = false;
        world.updateGrid();
    }

    Hash run(int searches) {
        Hash h;
        PathResult kept;
        std::vector<std::uint32_t> route;
        std::uint32_t frame = 100;
        for (int n = 0; n < searches; ++n) {
            if (n % 8 == 0) {
                stir();
                frame += 15;
            }
            ServerObject& m = *movers[pick() % movers.size()];
            m.x = within(0, area);
            m.y = within(0, area);
            world.updateGrid();
            const int sx = static_cast<int>(m.x / 23), sy = static_cast<int>(m.y / 23);
            float gx = centre(cellNear(sx, 30)) + static_cast<float>(pick() % 9) - 4;
            float gy = centre(cellNear(sy, 30)) + static_cast<float>(pick() % 9) - 4;
            if (n % 37 == 0)
                gx = -200; // a goal off the grid
            const int kind = n % 6;
            h.add(static_cast<std::uint64_t>(kind));
            switch (kind) {
                case 0:
                    h.add(findPath(world, m, rng, frame, false, gx, gy, {}, 0));
                    break;
                case 1:
                    pathTo(world, m, rng, frame, gx, gy, kept);
                    h.add(kept);
                    break;
                case 2: {
                    // Refuses a pattern of cells, the start's own among them
                    // now and then.
                    const int salt = static_cast<int>(pick() % 5);
                    const CellPredicate refuse = [salt](int x, int y) { return (x * 7 + y * 3 + salt) % 5 != 0; };
                    h.add(findPath(world, m, rng, frame, n % 12 == 2, gx, gy, refuse, n % 12 == 2 ? 8 : 0));
                    break;
                }
                case 3:
                    retreatPath(world, m, rng, frame, gx, gy, kept);
                    h.add(kept);
                    break;
                case 4:
                    h.add(static_cast<std::uint64_t>(nearestReachableWaypoint(world, m, rng, m.x, m.y)));
                    h.add(static_cast<std::uint64_t>(nearestWaypoint(world, 0x80, n % 2 == 0, gx, gy)));
                    break;
                default:
                    routeBetween(world, m, rng, gx, gy, route);
                    h.add(static_cast<std::uint64_t>(route.size()));
                    for (std::uint32_t r : route)
                        h.add(static_cast<std::uint64_t>(r));
                    h.add(static_cast<std::uint64_t>(world.routeStatus));
                    break;
            }
            // The draws the search made show in the next number.
            std::minstd_rand after = rng;
            h.add(static_cast<std::uint64_t>(after()));
        }
        return h;
    }
};

TEST(PathSearchCrowd, CrowdedRandomWorldsFindTheRecordedWays) {
    struct Case {
        std::uint32_t seed;
        bool waypoints, ownedDoors;
        std::uint64_t hash;
    };
    const Case cases[] = {{1, true, true, 0x0b09c05fe161e251ull},  {2, true, true, 0x55bfb4a6233234e4ull},
                          {3, true, true, 0xcb988449edac78b2ull},  {4, true, true, 0x64f2b58639387731ull},
                          {5, false, true, 0xb4922e876cdefe26ull}, {6, false, true, 0x2dd522badd0e2493ull},
                          {7, false, false, 0xee16dec749e9d0c5ull}};
    int portals = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seed);
        Crowd c(k.seed, k.waypoints, k.ownedDoors);
        ASSERT_GT(c.doors.size(), 30u);
        ASSERT_FALSE(c.secrets.empty());
        int doorCells = 0;
        for (auto& [cell, wall] : c.world.wallRecords)
            doorCells += wall.doorId != 0;
        ASSERT_GT(doorCells, 30);
        const Hash h = c.run(600);
        EXPECT_EQ(h.h, k.hash) << std::hex << "0x" << h.h;
        EXPECT_GT(h.statuses[0], 20);
        EXPECT_GT(h.statuses[1], 20);
        EXPECT_GT(h.statuses[2], 20);
        portals += h.withPortals;
    }
    EXPECT_GT(portals, 0);
}

// Searches along all four edges of the grid and into its corners, through
// scattered walls, with goals on the grid, off it and beyond the node limit,
// and retreats (a search with a cell test) there too. The hash was recorded
// from the plain searches: the cells off the grid must be passed over alike.
TEST(PathSearchCrowd, SearchesAlongTheGridsEdgesFindTheRecordedWays) {
    qor::things::ThingDb things = crowdThings();
    MapBuilder b;
    std::minstd_rand pick(41);
    auto edgeCell = [&] {
        const int c = static_cast<int>(pick() % 12);
        return static_cast<std::uint8_t>(pick() % 2 ? c : 254 - c); // 255 ends the map's list
    };
    for (int i = 0; i < 500; ++i) {
        const std::uint8_t along = static_cast<std::uint8_t>(pick() % 255);
        const bool rows = pick() % 2 != 0;
        b.addWall(rows ? along : edgeCell(), rows ? edgeCell() : along, static_cast<std::uint8_t>(pick() % 11));
    }
    World world;
    world.readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    ServerObject* walker = world.createObject(things, "Ghoul", centre(0), centre(0));
    ServerObject* flier = world.createObject(things, "Ghoul", centre(0), centre(0));
    flier->flags |= object_flag::AIRBORNE;
    world.createObject(things, "Hero", centre(250), centre(4));
    world.updateGrid();
    std::minstd_rand rng(5);
    Hash h;
    PathResult kept;
    const float corners[][2] = {{0, 0}, {0, 255}, {255, 0}, {255, 255}, {128, 0}, {0, 128}, {255, 128}, {128, 255}};
    std::uint32_t frame = 100;
    for (int n = 0; n < 160; ++n) {
        const auto& from = corners[n % 8];
        ServerObject& m = n % 3 == 2 ? *flier : *walker;
        m.x = centre(static_cast<int>(from[0])) + static_cast<float>(pick() % 9) - 4;
        m.y = centre(static_cast<int>(from[1])) + static_cast<float>(pick() % 9) - 4;
        world.updateGrid();
        const auto& to = corners[(n / 8 + n) % 8];
        const float gx = n % 5 == 4 ? 6000.0f : centre(static_cast<int>(to[0]));
        const float gy = centre(static_cast<int>(to[1]));
        if (n % 4 == 3) {
            retreatPath(world, m, rng, frame, gx, gy, kept);
        } else {
            const float near = n % 4 == 1 ? 0.05f : 1.0f;
            pathTo(world, m, rng, frame, m.x + (gx - m.x) * near, m.y + (gy - m.y) * near, kept);
        }
        frame += 3;
        h.add(kept);
        std::minstd_rand after = rng;
        h.add(static_cast<std::uint64_t>(after()));
    }
    EXPECT_GT(h.statuses[0], 10);
    EXPECT_GT(h.statuses[1], 10);
    EXPECT_EQ(h.h, 0x2bb3504986aa9a23ull) << std::hex << "0x" << h.h;
}

// Searches and retreats towards goals far off the grid, on either side of
// the distance up to which a squared distance in cells is a whole number a
// double holds (2^24 cells), and to goals with no cell at all (infinite or
// not a number). The hash was recorded from the searches that measured every
// distance in floating point.
TEST(PathSearchCrowd, GoalsFarOffTheGridFindTheRecordedWays) {
    qor::things::ThingDb things = crowdThings();
    MapBuilder b;
    std::minstd_rand pick(77);
    for (int i = 0; i < 400; ++i)
        b.addWall(static_cast<std::uint8_t>(pick() % 40), static_cast<std::uint8_t>(pick() % 40),
                  static_cast<std::uint8_t>(pick() % 11));
    World world;
    world.readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    ServerObject* walker = world.createObject(things, "Ghoul", centre(20), centre(20));
    world.createObject(things, "Hero", centre(30), centre(10));
    world.updateGrid();
    const float cells24 = 16777216.0f * 23;
    const float far[] = {cells24,
                         -cells24,
                         cells24 + 4096,
                         -cells24 - 4096,
                         3.8e8f,
                         3.9e8f,
                         1e9f,
                         -1e9f,
                         1e30f,
                         -1e30f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         centre(5),
                         centre(35)};
    std::minstd_rand rng(3);
    Hash h;
    PathResult kept;
    std::uint32_t frame = 100;
    for (std::size_t n = 0; n < std::size(far) * std::size(far); ++n) {
        walker->x = centre(static_cast<int>(pick() % 40));
        walker->y = centre(static_cast<int>(pick() % 40));
        world.updateGrid();
        const float gx = far[n % std::size(far)], gy = far[n / std::size(far)];
        if (n % 3 == 2)
            retreatPath(world, *walker, rng, frame, gx, gy, kept);
        else
            pathTo(world, *walker, rng, frame, gx, gy, kept);
        frame += 3;
        h.add(kept);
        std::minstd_rand after = rng;
        h.add(static_cast<std::uint64_t>(after()));
    }
    EXPECT_GT(h.statuses[1] + h.statuses[2], 100);
    EXPECT_EQ(h.h, 0xafa7cd0bf04de264ull) << std::hex << "0x" << h.h;
}

// Searches whose cell test draws from the searches' own generator, and now
// and then searches itself from the cell it is asked about (a search inside
// a search). The test's draws fall between the search's own, in the order
// the cells are asked about. The hash was recorded from the plain searches.
TEST(PathSearchCrowd, CellTestsThatDrawOrSearchFindTheRecordedWays) {
    Crowd c(8, false, true);
    Hash h;
    PathResult inner;
    std::uint32_t frame = 100;
    for (int n = 0; n < 160; ++n) {
        if (n % 8 == 0) {
            c.stir();
            frame += 15;
        }
        const std::size_t k = c.pick() % c.movers.size();
        ServerObject& m = *c.movers[k];
        ServerObject& other = *c.movers[(k + 1) % c.movers.size()];
        m.x = c.within(0, area);
        m.y = c.within(0, area);
        c.world.updateGrid();
        const int sx = static_cast<int>(m.x / 23), sy = static_cast<int>(m.y / 23);
        const float gx = centre(c.cellNear(sx, 20)), gy = centre(c.cellNear(sy, 20));
        int asked = 0;
        const CellPredicate test = [&](int x, int y) {
            if (++asked % 16 == 0) {
                other.x = centre(x);
                other.y = centre(y);
                pathTo(c.world, other, c.rng, frame, centre(x + 2), centre(y - 1), inner);
                h.add(inner);
                return inner.status == 0;
            }
            return c.rng() % 8 != 0;
        };
        const bool away = n % 3 == 1;
        h.add(findPath(c.world, m, c.rng, frame, away, gx, gy, test, away ? 6 : 0));
        h.add(static_cast<std::uint64_t>(asked));
        std::minstd_rand after = c.rng;
        h.add(static_cast<std::uint64_t>(after()));
    }
    EXPECT_GT(h.statuses[0], 10);
    EXPECT_GT(h.statuses[2], 10);
    EXPECT_EQ(h.h, 0x13f44476e8573a2bull) << std::hex << "0x" << h.h;
}

// A search with a cell test that accepts every cell takes the same nodes
// as the plain search and keeps its nearest node as it goes; the plain
// search works its nearest node out only when it ends short of the goal.
// Both must end on the same node with the same draws: from starts on
// obstacles and fire (an escape that leaves nodes out of its level), with
// goals near, beyond the node limit and off the grid, and level limits.
TEST(PathSearchCrowd, APlainSearchEndsWhereASearchAcceptingEveryCellEnds) {
    const CellPredicate everyCell = [](int, int) { return true; };
    int statuses[3] = {0, 0, 0};
    int blockedStarts = 0;
    for (std::uint32_t seed : {21u, 22u, 23u, 24u, 25u, 26u}) {
        SCOPED_TRACE(seed);
        Crowd c(seed, seed % 3 != 1, true);
        std::uint32_t frame = 100;
        for (int n = 0; n < 300; ++n) {
            if (n % 8 == 0) {
                c.stir();
                frame += 15;
            }
            ServerObject& m = *c.movers[c.pick() % c.movers.size()];
            if (n % 3 == 0) {
                const ServerObject& on = *c.movable[c.pick() % c.movable.size()];
                m.x = on.x + static_cast<float>(c.pick() % 31) - 15;
                m.y = on.y + static_cast<float>(c.pick() % 31) - 15;
            } else {
                m.x = c.within(0, area);
                m.y = c.within(0, area);
            }
            c.world.updateGrid();
            const int sx = static_cast<int>(m.x / 23), sy = static_cast<int>(m.y / 23);
            float gx = centre(c.cellNear(sx, 30)), gy = centre(c.cellNear(sy, 30));
            if (n % 7 == 3)
                gx = 6000; // far beyond the node limit
            else if (n % 7 == 5)
                gy = -200; // off the grid
            // A level limit ends a search short of the goal too: from a
            // blocked start, right after the level its escape leaves nodes
            // out of.
            const int levels = n % 3 == 0 ? (n / 3) % 3 * 2 : (n % 4 == 1 ? 1 + n % 9 : 0);
            std::minstd_rand plainDraws = c.rng, testedDraws = c.rng;
            const PathResult plain = findPath(c.world, m, plainDraws, frame, false, gx, gy, {}, levels);
            blockedStarts += !navCellPassable(c.world, m, sx, sy);
            const PathResult tested = findPath(c.world, m, testedDraws, frame, false, gx, gy, everyCell, levels);
            ASSERT_EQ(plain.status, tested.status) << n;
            ASSERT_EQ(plain.points, tested.points) << n;
            ASSERT_EQ(plain.portals, tested.portals) << n;
            ASSERT_EQ(plainDraws, testedDraws) << n;
            ++statuses[std::clamp(plain.status, 0, 2)];
            c.rng = plainDraws;
        }
    }
    EXPECT_GT(statuses[0], 50);
    EXPECT_GT(statuses[1], 50);
    EXPECT_GT(statuses[2], 20);
    EXPECT_GT(blockedStarts, 50);
}

// A map without waypoints: the search for a reachable one finds none, and
// it is left out only while no shut door with an owner could make it toss
// a coin. A door noted in its cell after the first search counts too.
TEST(PathSearchCrowd, ADoorNotedAfterTheFirstSearchIsTossedFor) {
    qor::things::ThingDb things = crowdThings();
    World world;
    world.readMapSections(MapBuilder().build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 100, {});
    ServerObject* c = world.createObject(things, "Ghoul", centre(10), centre(10));
    world.updateGrid();
    std::minstd_rand rng(11);
    EXPECT_EQ(nearestReachableWaypoint(world, *c, rng, c->x, c->y), 0u);
    EXPECT_EQ(rng, std::minstd_rand(11));

    ServerObject* door = world.createObject(things, "Door", centre(12), centre(10));
    door->doorDirection = door->doorCurrentSwing = 16; // shut, across the cell
    door->ownerId = c->id;
    world.noteDoorCell(*door);
    EXPECT_EQ(nearestReachableWaypoint(world, *c, rng, c->x, c->y), 0u);
    EXPECT_NE(rng, std::minstd_rand(11));
}

} // namespace
} // namespace qor::server

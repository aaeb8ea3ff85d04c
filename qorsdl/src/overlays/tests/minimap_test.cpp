// The minimap: its zoom, box and memory, the walls and doors it shows, and
// the things and players in their colours.
#include "qorsdl/src/overlays/minimap.h"

#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/overlays/tests/pixels.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(Minimap, ZoomKeys) {
    qor::things::ThingDb things;
    Minimap m(things);
    EXPECT_FALSE(m.shown);
    EXPECT_EQ(m.zoom, 1110);
    m.updateZoom(true, false, 100); // three 33 ms steps, 1 ms kept
    EXPECT_EQ(m.zoom, 1080);
    m.updateZoom(true, false, 32); // with the kept 1 ms, a fourth step
    EXPECT_EQ(m.zoom, 1070);
    m.updateZoom(true, true, 1000); // both held: nothing, the clock emptied
    EXPECT_EQ(m.zoom, 1070);
    m.updateZoom(false, true, 32);
    EXPECT_EQ(m.zoom, 1070);
    m.updateZoom(false, true, 1u << 30); // far out: it stops at 4000
    EXPECT_EQ(m.zoom, 4000);
    m.updateZoom(true, false, 1000000);
    EXPECT_EQ(m.zoom, 500);
}

// A live fixture with obelisk, flag, crown and ball types and a 640 x 480
// target; the minimap's box is 106 units, its top at 187.
struct MinimapFixture : test::LiveFixture {
    std::uint16_t visibleObelisk = 0, invisibleObelisk = 0, flag = 0, crown = 0, ball = 0;
    test::LiveTarget big{640, 480};
    std::unique_ptr<Minimap> minimap;
    Camera camera{1000, 1000, 1, 640, 480};

    MinimapFixture() {
        qor::testdata::ThingDbBuilder b;
        b.addType("Obelisk", {"CLASS = IMMOBILE", "SUBCLASS = VISIBLE_OBELISK"});
        b.addType("HiddenObelisk", {"CLASS = IMMOBILE", "SUBCLASS = INVISIBLE_OBELISK"});
        b.addType("Flag", {"CLASS = FLAG"});
        b.addType("Crown", {"CLASS = IMMOBILE"});
        b.addType("GameBall", {"CLASS = IMMOBILE"});
        for (const auto& t : b.parsed().types)
            things.types.push_back(t);
        things.buildIndex();
        const auto base = static_cast<std::uint16_t>(test::kTypeCount - 1);
        visibleObelisk = base + 1;
        invisibleObelisk = base + 2;
        flag = base + 3;
        crown = base + 4;
        ball = base + 5;
        minimap = std::make_unique<Minimap>(things);
        minimap->shown = true;
    }
    int count(Rgb c, int x0, int y0, int x1, int y1, int tolerance = 0) {
        return test::countColour(big.renderer, big.surface, c, x0, y0, x1, y1, tolerance);
    }
    void draw(std::uint16_t local = 1) {
        test::clear(big.renderer);
        minimap->draw(big.renderer, world, view, local, camera, 1, 640, 480);
    }
    // The minimap pixel of a world point.
    static SDL_Point at(float x, float y) {
        const float span = 106 * 11.1f, k = 100.0f / 1110;
        return {static_cast<int>((x - (1000 - span / 2)) * k), static_cast<int>((y - (1000 - span / 2)) * k + 187)};
    }
    void addWall(std::uint8_t x, std::uint8_t y, std::uint8_t facing, std::uint8_t group = 0, std::uint8_t extra = 0) {
        qor::map::Wall w;
        w.x = x;
        w.y = y;
        w.facing = facing;
        w.material = 0;
        w.minimapGroup = group;
        w.extra = extra;
        view.wallIndex_[static_cast<std::uint16_t>((x << 8) | y)] = view.walls_.size();
        view.walls_.push_back(w);
    }
};

TEST(Minimap, TheBoxAtTheLeftEdgeAndItsSpan) {
    MinimapFixture f;
    ASSERT_TRUE(f.big.renderer);
    f.draw();
    // 106 units at 1110: 1176.6 world units across; black at half over grey.
    EXPECT_EQ(f.count({25, 25, 25}, 0, 187, 106, 293, 1), 106 * 106);
    EXPECT_EQ(f.count({50, 50, 50}, 0, 150, 640, 180), 640 * 30);
    EXPECT_EQ(f.count({50, 50, 50}, 120, 187, 640, 293), 520 * 106);
    // A blinded local player sees none; without a drawable the map shows.
    f.add(1, test::kPlayer, 1000, 1000).enchantments = 1u << 2;
    f.draw();
    EXPECT_EQ(f.count({50, 50, 50}, 0, 0, 640, 480), 640 * 480);
    f.minimap->shown = false;
    f.world.drawables.clear();
    f.draw();
    EXPECT_EQ(f.count({50, 50, 50}, 0, 0, 640, 480), 640 * 480);
}

TEST(Minimap, WallsSeenExploredOrRevealed) {
    MinimapFixture f;
    f.addWall(43, 43, 0);       // unseen
    f.addWall(45, 43, 1, 0, 1); // explored by the map's byte
    f.addWall(47, 43, 2, 9, 1); // in another group
    auto grey = [&](std::uint8_t column) {
        const SDL_Point p = MinimapFixture::at(23.0f * column, 23.0f * 43);
        return f.count({115, 115, 115}, p.x - 1, p.y - 1, p.x + 4, p.y + 4);
    };
    f.draw();
    EXPECT_EQ(grey(43), 0);
    EXPECT_GT(grey(45), 0);
    EXPECT_EQ(grey(47), 0);
    f.view.drawnWalls_.set((43 << 8) | 43); // seen by the map view
    f.draw();
    EXPECT_GT(grey(43), 0);
    f.world.gameFlags = 0x10000; // reveal: every wall of the group
    f.view.drawnWalls_.reset();
    f.draw();
    EXPECT_GT(grey(43), 0);
    EXPECT_EQ(grey(47), 0);
    // Beyond zoom 2000 each wall is a dot at its cell's corner.
    f.minimap->zoom = 2001;
    f.draw();
    const float span = 106 * 20.01f, k = 100.0f / 2001;
    const int x = static_cast<int>((23.0f * 45 - (1000 - span / 2)) * k);
    const int y = static_cast<int>((23.0f * 43 - (1000 - span / 2)) * k + 187);
    EXPECT_EQ(f.count({115, 115, 115}, 0, 0, 640, 480), 2); // two walls, a pixel each
    EXPECT_EQ(f.count({115, 115, 115}, x, y, x + 1, y + 1), 1);
}

TEST(Minimap, DoorsBesideSeenWalls) {
    MinimapFixture f;
    f.addWall(42, 42, 1); // the diagonal cell up-left of the door's
    f.view.doors_.push_back({23.0f * 43 + 11, 23.0f * 43 + 11, 0});
    auto red = [&] { return f.count({255, 0, 0}, 0, 187, 106, 293); };
    f.draw();
    EXPECT_EQ(red(), 0);
    f.view.drawnWalls_.set((42 << 8) | 42);
    f.draw();
    EXPECT_GT(red(), 0);
}

TEST(Minimap, ObelisksFromTheMapAndBySight) {
    MinimapFixture f;
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    auto& shown = b.addObject("HiddenObelisk", 7, 1000, 1010);
    shown.data = {0, 0, 0, 0, 1, 0};
    auto& unmarked = b.addObject("HiddenObelisk", 8, 1200, 1010);
    unmarked.data = {0, 0, 0, 0, 0, 0};
    auto& old = b.addObject("HiddenObelisk", 9, 1400, 1010);
    old.version = 60;
    old.data = {0, 0, 0, 0, 1, 0};
    b.addObject("Obelisk", 10, 980, 990);
    b.addObject("Obelisk", 11, 9000, 9000); // out of view
    f.minimap->loadMap(b.build());
    EXPECT_EQ(f.minimap->obelisks().size(), 5u);
    EXPECT_EQ(f.minimap->discovered(), (std::set<std::uint16_t>{0x8007}));
    auto dot = [&](float x, float y, Rgb c) {
        const SDL_Point p = MinimapFixture::at(x, y);
        return f.count(c, p.x - 3, p.y - 3, p.x + 4, p.y + 4);
    };
    f.draw();
    EXPECT_GT(dot(1000, 1010, {255, 0, 0}), 0); // marked shown: red from the first frame
    EXPECT_EQ(dot(1200, 1010, {255, 0, 0}), 0);
    EXPECT_EQ(dot(1400, 1010, {255, 0, 0}), 0); // an old record's mark does not count
    EXPECT_EQ(dot(980, 990, {0, 0, 255}), 0);   // not seen yet
    f.minimap->discover(f.world, f.camera, nullptr);
    EXPECT_EQ(f.minimap->discovered(), (std::set<std::uint16_t>{0x8007, 0x800A}));
    f.draw();
    EXPECT_GT(dot(980, 990, {0, 0, 255}), 0);
    EXPECT_EQ(f.minimap->knows(f.world, 0x800A), 1);
    EXPECT_EQ(f.minimap->knows(f.world, 0x800B), 0);
    // A new map forgets.
    f.minimap->loadMap(qor::testdata::MapBuilder{}.build());
    EXPECT_TRUE(f.minimap->discovered().empty());
}

TEST(Minimap, KnowsTheServersMarks) {
    MinimapFixture f;
    auto& d = f.add(30, test::kImp, 1000, 1000);
    EXPECT_EQ(f.minimap->knows(f.world, 30), 0);
    d.interest = 2;
    EXPECT_EQ(f.minimap->knows(f.world, 30), 1);
    d.interest = 0;
    d.ownCreature = true;
    EXPECT_EQ(f.minimap->knows(f.world, 30), 1);
    EXPECT_EQ(f.minimap->knows(f.world, 31), 0);
}

TEST(Minimap, PlayersFlagsAndCrownsInTheirColours) {
    MinimapFixture f;
    f.world.localId = 1;
    f.addPlayer(1, 1000, 1000, "Me").team = 1;
    f.addPlayer(2, 1020, 1000, "Mate").team = 1;
    f.addPlayer(3, 1040, 1000, "Foe").team = 3;
    f.world.teams[1] = {1, "Reds", 1, 0, {}};
    f.world.teams[2] = {2, "Blues", 2, 0, {}};
    f.world.teams[3] = {3, "Greens", 3, 0, {}};
    auto near = [&](float x, float y, Rgb c) {
        const SDL_Point p = MinimapFixture::at(x, y);
        return f.count(c, p.x - 7, p.y - 7, p.x + 8, p.y + 8);
    };
    f.draw();
    EXPECT_GT(near(1000, 1000, {0, 255, 0}), 0); // the local player
    EXPECT_GT(near(1020, 1000, {0, 255, 0}), 0); // a team mate
    EXPECT_EQ(near(1040, 1000, {255, 0, 0}), 0); // an enemy: not drawn
    f.world.players[1].status = 1;               // observing: everyone shows
    f.draw();
    EXPECT_GT(near(1040, 1000, {255, 0, 0}), 0);
    f.world.players[1].status = 0;
    // Capture the flag: a player of team 3 carrying the flag is drawn in team 1's colour.
    f.world.gameFlags = 0x20;
    f.world.players[3].weaponBits = 0x1;
    f.world.drawables[3].interest = 1; // the server marks it
    f.draw();
    EXPECT_GT(near(1040, 1000, {255, 128, 128}), 0);
    // A crown on the ground is not drawn without teams while someone wears one.
    f.world.gameFlags = 0;
    f.world.teams.clear();
    f.add(40, f.crown, 1000, 1200);
    f.draw();
    EXPECT_GT(near(1000, 1200, {0, 255, 0}), 0);
    f.world.drawables[2].enchantments = 1u << 30;
    f.draw();
    EXPECT_EQ(near(1000, 1200, {0, 255, 0}), 0);
    EXPECT_EQ(teamOf(f.world, 3), 3);
    f.world.teams[5] = {5, "Fives", 5, 0, {40}};
    EXPECT_EQ(teamOf(f.world, 40), 5);
    EXPECT_EQ(teamOf(f.world, 41), 0);
}

} // namespace
} // namespace qorsdl

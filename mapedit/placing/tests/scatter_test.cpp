#include "mapedit/placing/scatter.h"

#include "mapedit/grid/grid_geometry.h"
#include "mapedit/placing/tests/placing_fixture.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qor::mapedit {
namespace {

using testing::CountingMaker;
using testing::documentWith;
using testing::object;

ScatterSettings open(std::vector<ScatterEntry> entries, float radius = 92, float density = 0.5f, float spacing = 0) {
    ScatterSettings s;
    s.entries = std::move(entries);
    s.radius = radius;
    s.density = density;
    s.spacing = spacing;
    s.randomFacing = false;
    s.avoidWalls = false;
    s.onlyOnFloor = false;
    s.seed = 5;
    return s;
}

TEST(Scatter, ADefaultDabAimsAtThirteenInAtMost104Tries) {
    const MapDocument doc;
    CountingMaker maker;
    ScatterStroke free = beginScatter(doc, maker, open({{"Crate", 1}}));
    EXPECT_EQ(scatterDab(free, 1000, 1000).size(), 13u);
    EXPECT_EQ(free.counter, 13u * 4);
    for (const DocObject& o : free.placed)
        EXPECT_LE(std::hypot(o.header.x - 1000, o.header.y - 1000), 92.0f);

    ScatterStroke spaced = beginScatter(doc, maker, open({{"Crate", 1}}, 92, 0.5f, 30));
    const std::size_t made = scatterDab(spaced, 1000, 1000).size();
    EXPECT_GE(made, 1u);
    EXPECT_LE(made, 13u);
    EXPECT_LE(spaced.counter, 104u * 4);
    for (std::size_t i = 0; i < spaced.placed.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GE(std::hypot(spaced.placed[i].header.x - spaced.placed[j].header.x,
                                 spaced.placed[i].header.y - spaced.placed[j].header.y),
                      30.0f);

    ScatterStroke thin = beginScatter(doc, maker, open({{"Crate", 1}}, 92, 0));
    EXPECT_EQ(scatterDab(thin, 1000, 1000).size(), 1u);
}

TEST(Scatter, TheSameSeedLaysOutTheSameObjects) {
    const MapDocument doc = documentWith({object("Crate", 1010, 990)});
    CountingMaker maker;
    ScatterSettings s = open({{"Crate", 1}, {"Door", 2}}, 92, 0.5f, 30);
    s.randomFacing = true;
    ScatterStroke a = beginScatter(doc, maker, s), b = beginScatter(doc, maker, s);
    for (float x : {900.0f, 950.0f, 1000.0f}) {
        scatterDab(a, x, 1000);
        scatterDab(b, x, 1000);
    }
    EXPECT_FALSE(a.placed.empty());
    EXPECT_EQ(a.placed, b.placed);
    EXPECT_EQ(a.counter, b.counter);
    s.seed = 6;
    ScatterStroke c = beginScatter(doc, maker, s);
    for (float x : {900.0f, 950.0f, 1000.0f})
        scatterDab(c, x, 1000);
    EXPECT_NE(a.placed, c.placed);
}

TEST(Scatter, KeepsTheSpacingFromWhatTheMapHolds) {
    // A dab of almost no radius tries at its centre every time.
    CountingMaker maker;
    for (const auto& [distance, placed] : std::vector<std::pair<float, std::size_t>>{{29.9f, 0}, {30.0f, 1}}) {
        const MapDocument doc = documentWith({object("Crate", 1000 + distance, 1000), object("Chest", 1000, 1000, 1)});
        ScatterStroke s = beginScatter(doc, maker, open({{"Crate", 1}}, 1e-6f, 0.5f, 30));
        ASSERT_EQ(s.used.size(), 1u); // carried objects do not count
        EXPECT_EQ(scatterDab(s, 1000, 1000).size(), placed) << distance;
        EXPECT_EQ(s.counter, placed ? 4u : 32u);
    }
}

TEST(Scatter, WeightsPickTheTypes) {
    const MapDocument doc;
    CountingMaker maker;
    ScatterStroke s = beginScatter(doc, maker, open({{"A", 0}, {"B", 2}}));
    EXPECT_EQ(scatterDab(s, 1000, 1000).size(), 13u);
    EXPECT_EQ(maker.made, (std::map<std::string, int>{{"B", 13}}));

    ScatterStroke none = beginScatter(doc, maker, open({{"A", 0}, {"B", -1}}));
    EXPECT_TRUE(scatterDab(none, 1000, 1000).empty());
    EXPECT_EQ(none.counter, 0u);
    ScatterStroke nan = beginScatter(doc, maker, open({{"A", std::numeric_limits<float>::quiet_NaN()}, {"B", 1}}));
    EXPECT_EQ(scatterDab(nan, 1000, 1000).size(), 13u);
}

TEST(Scatter, PointsAndSizesThatAreNotNumbersPlaceNothing) {
    const MapDocument doc;
    CountingMaker maker;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [radius, density] :
         std::vector<std::pair<float, float>>{{inf, 0.5f}, {92, inf}, {nan, 0.5f}, {92, nan}, {0, 0.5f}, {-5, 0.5f}}) {
        ScatterStroke s = beginScatter(doc, maker, open({{"Crate", 1}}, radius, density));
        EXPECT_TRUE(scatterDab(s, 1000, 1000).empty()) << radius << " " << density;
        EXPECT_EQ(s.counter, 0u);
    }
    ScatterStroke s = beginScatter(doc, maker, open({{"Crate", 1}}));
    EXPECT_TRUE(scatterDab(s, nan, 1000).empty());
    EXPECT_TRUE(scatterDab(s, 1000, inf).empty());
    EXPECT_EQ(maker.total(), 0);

    ScatterStroke dense = beginScatter(doc, maker, open({{"Crate", 1}}, 3000, 1e30f));
    EXPECT_EQ(scatterDab(dense, 2944, 2944).size(), maxDabObjects);
}

TEST(Scatter, KeepsOffWallsAndHolesAndTheMapsEdge) {
    MapDocument doc;
    for (std::uint8_t y = 40; y < 48; ++y)
        for (std::uint8_t x = 40; x < 44; ++x)
            doc.setWall(map::Wall{x, y});
    CountingMaker maker;
    ScatterSettings walls = open({{"Crate", 1}}, 60, 2);
    walls.avoidWalls = true;
    ScatterStroke s = beginScatter(doc, maker, walls);
    EXPECT_FALSE(scatterDab(s, 44 * 23, 44 * 23).empty());
    for (const DocObject& o : s.placed)
        EXPECT_FALSE(doc.walls.count(*wallCellAt({o.header.x, o.header.y})));

    ScatterSettings floor = open({{"Crate", 1}});
    floor.onlyOnFloor = true;
    ScatterStroke bare = beginScatter(doc, maker, floor);
    EXPECT_TRUE(scatterDab(bare, 1000, 1000).empty());
    for (int y = 38; y <= 50; ++y)
        for (int x = 38; x <= 50; ++x)
            if ((x + y) % 2 == 0)
                doc.setTile(x, y, map::FloorTile{});
    ScatterStroke floored = beginScatter(doc, maker, floor);
    EXPECT_FALSE(scatterDab(floored, 44 * 23, 44 * 23 + 23).empty());
    for (const DocObject& o : floored.placed) {
        const auto tile = tileAt(WorldPoint{o.header.x, o.header.y});
        ASSERT_TRUE(tile);
        EXPECT_NE(doc.tileAt(tile->x, tile->y), nullptr);
    }

    ScatterStroke edge = beginScatter(MapDocument{}, maker, open({{"Crate", 1}}, 92, 2));
    scatterDab(edge, 0, 5887);
    for (const DocObject& o : edge.placed) {
        EXPECT_GE(o.header.x, 1);
        EXPECT_LT(o.header.y, 5887);
    }
}

TEST(Scatter, TurnsDoorsAndCreaturesAtRandomWhenAsked) {
    CountingMaker maker;
    ScatterSettings s = open({{"Door", 1}, {"Goblin", 1}, {"Crate", 1}}, 92, 2);
    s.randomFacing = true;
    ScatterStroke stroke = beginScatter(MapDocument{}, maker, s);
    scatterDab(stroke, 1000, 1000);
    bool turned = false;
    for (const DocObject& o : stroke.placed)
        turned |= o.facing().value_or(0) != 0;
    EXPECT_TRUE(turned);
}

TEST(Scatter, AMakersFailureLeavesWhatEarlierTriesPlaced) {
    CountingMaker maker;
    ScatterStroke s = beginScatter(MapDocument{}, maker, open({{"Nope", 1}}));
    EXPECT_THROW(scatterDab(s, 1000, 1000), FormatError);
    EXPECT_TRUE(s.placed.empty());
    EXPECT_EQ(s.counter, 4u);
}

TEST(ScatterEdit, AddsTheStrokesObjectsAndSelectsThem) {
    const MapDocument doc = documentWith({object("Crate", 10, 10, 0, 4)});
    CountingMaker maker;
    ScatterStroke s = beginScatter(doc, maker, open({{"Crate", 1}}, 1e-6f));
    Selection sel;
    sel.waypoints = {3};
    const Edit nothing = scatterEdit(s, &sel);
    EXPECT_TRUE(nothing.label.empty());
    EXPECT_TRUE(nothing.ops.empty());
    ASSERT_EQ(scatterDab(s, 1000, 1000).size(), 1u);
    const Edit one = scatterEdit(s, &sel);
    EXPECT_EQ(one.label, "Scatter 1 objects");
    const auto& op = std::get<AddObjectsOp>(one.ops.at(0));
    ASSERT_EQ(op.objects.size(), 1u);
    EXPECT_EQ(op.objects[0].id, 2u);
    EXPECT_EQ(op.objects[0].object.order, 5u);
    EXPECT_EQ(sel.objects, (std::set<std::uint32_t>{2}));
    EXPECT_TRUE(sel.waypoints.empty());
}

} // namespace
} // namespace qor::mapedit

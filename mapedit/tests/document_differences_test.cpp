#include "mapedit/differences/document_differences.h"
#include "mapedit/pending_overlay.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qor::mapedit {
namespace {

const things::ThingDb& things() {
    static const things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("Pillar", "IMMOBILE + OBSTACLE");
        b.addTypeOfClass("Banner", "CLIENT_PERSIST");
        b.addTypeOfClass("Apple", "FOOD");
        return b.db;
    }();
    return db;
}

std::uint32_t put(MapDocument& doc, const std::string& type, float x, float y, std::uint32_t carrier = 0,
                  std::optional<std::uint32_t> id = std::nullopt) {
    DocObject o;
    o.typeName = type;
    o.header.x = x;
    o.header.y = y;
    o.carrier = carrier;
    const std::uint32_t at = id.value_or(doc.nextObjectId);
    doc.objects[at] = o;
    doc.nextObjectId = std::max(doc.nextObjectId, at + 1);
    return at;
}

void putWall(MapDocument& doc, std::uint8_t x, std::uint8_t y, std::uint8_t facing, std::uint8_t group = 100) {
    map::Wall w;
    w.x = x;
    w.y = y;
    w.facing = facing;
    w.minimapGroup = group;
    doc.setWall(w);
}

TEST(DocumentDifferencesTest, WallsDifferOnlyInWhatPlayersSee) {
    MapDocument a;
    MapDocument b;
    putWall(a, 10, 10, 1, 5);
    putWall(b, 10, 10, 1, 9); // minimap group only
    putWall(a, 12, 12, 1);
    putWall(b, 12, 12, 0); // facing
    putWall(a, 2, 4, 1);   // only in the first
    putWall(b, 30, 2, 1);  // only in the second
    putWall(a, 40, 40, 1);
    putWall(b, 40, 40, 1);
    b.windowWalls.walls.push_back({40, 40});
    const PendingDiff diff = diffDocuments(a, b, things());
    ASSERT_EQ(diff.walls.size(), 4u);
    EXPECT_EQ(diff.walls[0].cell, (Cell{30, 2}));
    EXPECT_FALSE(diff.walls[0].first);
    EXPECT_TRUE(diff.walls[0].second);
    EXPECT_EQ(diff.walls[1].cell, (Cell{2, 4}));
    EXPECT_EQ(diff.walls[2].cell, (Cell{12, 12}));
    EXPECT_EQ(diff.walls[3].cell, (Cell{40, 40}));
    EXPECT_TRUE(diff.walls[3].second->window);
    EXPECT_TRUE(diffDocuments(a, a, things()).walls.empty());
}

TEST(DocumentDifferencesTest, TilesInGridOrderFromTheFirstRow) {
    MapDocument a;
    MapDocument b;
    map::FloorTile t;
    t.tile = 3;
    ASSERT_TRUE(a.setTile(1, -1, t));
    ASSERT_TRUE(a.setTile(4, 6, t));
    ASSERT_TRUE(b.setTile(4, 6, t));
    t.edges.push_back(map::TileEdge{1, 2, 3, 4});
    ASSERT_TRUE(a.setTile(0, 0, t));
    t.edges[0].direction = 5;
    ASSERT_TRUE(b.setTile(0, 0, t));
    ASSERT_TRUE(b.setTile(255, 253, t));
    const PendingDiff diff = diffDocuments(a, b, things());
    ASSERT_EQ(diff.tiles.size(), 3u);
    EXPECT_EQ(diff.tiles[0].cell, (FloorCell{1, -1}));
    EXPECT_TRUE(diff.tiles[0].first);
    EXPECT_FALSE(diff.tiles[0].second);
    EXPECT_EQ(diff.tiles[1].cell, (FloorCell{0, 0}));
    EXPECT_EQ(diff.tiles[2].cell, (FloorCell{255, 253}));
}

TEST(DocumentDifferencesTest, StaticObjectsCountedByTypeAndPlace) {
    MapDocument a;
    MapDocument b;
    for (int i = 0; i < 3; ++i)
        put(a, "Pillar", 50, 60);
    put(b, "Pillar", 50, 60);
    put(b, "Banner", 10, 10);
    put(a, "Apple", 1, 1);   // not static
    put(a, "Unknown", 1, 1); // not in the database
    const std::uint32_t chest = put(a, "Pillar", 5, 5);
    put(a, "Pillar", 7, 7, chest); // carried: never counted
    const PendingDiff diff = diffDocuments(a, b, things());
    ASSERT_EQ(diff.objects.size(), 4u);
    EXPECT_EQ(diff.objects[0].typeName, "Pillar");
    EXPECT_EQ(diff.objects[0].x, 5);
    EXPECT_TRUE(diff.objects[0].inFirst);
    for (int i : {1, 2}) {
        EXPECT_EQ(diff.objects[i].x, 50);
        EXPECT_TRUE(diff.objects[i].inFirst);
    }
    EXPECT_EQ(diff.objects[3].typeName, "Banner");
    EXPECT_FALSE(diff.objects[3].inFirst);
    EXPECT_EQ(staticObjectCounts(a, things()).size(), 2u);
}

TEST(DocumentDifferencesTest, NanPositionsKeepTheCountsOrdered) {
    MapDocument a;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float x : {nan, 1.0f, -nan, nan, 0.0f, -0.0f, 1.0f})
        put(a, "Pillar", x, nan);
    const StaticObjectCounts counts = staticObjectCounts(a, things());
    std::size_t total = 0;
    for (const auto& [key, n] : counts)
        total += n;
    EXPECT_EQ(total, 7u);
    EXPECT_EQ(counts.size(), 5u); // -nan, -0, 0, 1, nan
    EXPECT_TRUE(diffDocuments(a, a, things()).objects.empty());
    EXPECT_EQ(diffDocuments(a, MapDocument{}, things()).objects.size(), 7u);
}

TEST(StaticObjectTest, FollowsOwnersToTheTop) {
    MapDocument doc;
    const std::uint32_t pillar = put(doc, "Pillar", 1, 1);
    const std::uint32_t carried = put(doc, "Apple", 0, 0, pillar);
    const std::uint32_t apple = put(doc, "Apple", 0, 0);
    const std::uint32_t inApple = put(doc, "Pillar", 0, 0, apple);
    EXPECT_TRUE(isStaticObject(doc, pillar, things()));
    EXPECT_TRUE(isStaticObject(doc, carried, things()));
    EXPECT_FALSE(isStaticObject(doc, apple, things()));
    EXPECT_FALSE(isStaticObject(doc, inApple, things()));
    EXPECT_FALSE(isStaticObject(doc, 999, things()));

    // A loop, and a chain of 64 carriers above a static top.
    put(doc, "Pillar", 0, 0, 101, 100);
    put(doc, "Pillar", 0, 0, 100, 101);
    EXPECT_FALSE(isStaticObject(doc, 100, things()));
    std::uint32_t top = put(doc, "Pillar", 0, 0, 0, 200);
    for (std::uint32_t i = 1; i <= 63; ++i)
        top = put(doc, "Apple", 0, 0, top, 200 + i);
    EXPECT_TRUE(isStaticObject(doc, 263, things())); // 64 objects visited
    put(doc, "Apple", 0, 0, 263, 264);
    EXPECT_FALSE(isStaticObject(doc, 264, things()));
}

TEST(StaticObjectTest, PublishKeepsPublishedStaticObjects) {
    MapDocument published;
    MapDocument working;
    put(published, "Pillar", 1, 1, 0, 1);
    put(working, "Pillar", 2, 2, 0, 1); // moved in the working copy: published stays
    put(published, "Apple", 3, 3, 0, 2);
    put(working, "Apple", 4, 4, 0, 2);  // not static: the working copy's
    put(working, "Apple", 5, 5, 0, 3);  // new, not static
    put(working, "Pillar", 6, 6, 0, 4); // new static: not published yet
    put(published, "Pillar", 7, 7, 0, 5);
    put(working, "Apple", 8, 8, 0, 5); // static in the published map: published wins
    const auto out = publishedObjects(published, working, things());
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out.at(1).header.x, 1);
    EXPECT_EQ(out.at(2).header.x, 4);
    EXPECT_EQ(out.at(3).header.x, 5);
    EXPECT_EQ(out.at(5).header.x, 7);
    EXPECT_TRUE(isStaticInEither(working, published, 5, things()));
    EXPECT_FALSE(isStaticInEither(working, published, 3, things()));
}

// The working copy adds a wall at (2, 2), removes the one at (4, 4) and
// changes the one at (6, 6); tiles and static objects likewise.
PendingDiff sampleDiff() {
    MapDocument working;
    MapDocument published;
    putWall(working, 2, 2, 1);
    putWall(published, 4, 4, 1);
    putWall(working, 6, 6, 0);
    putWall(published, 6, 6, 1);
    map::FloorTile t;
    t.tile = 1;
    working.setTile(2, 2, t);
    published.setTile(4, 4, t);
    put(working, "Pillar", 1, 1);
    put(published, "Pillar", 9, 9);
    return diffDocuments(working, published, things());
}

struct OverlayCounts {
    std::size_t hiddenWalls, hiddenTiles, hiddenObjects, walls, tiles, objects;
    bool operator==(const OverlayCounts&) const = default;
};

OverlayCounts counts(const PendingOverlay& o) {
    return {o.hiddenWalls.size(), o.hiddenTiles.size(),  o.hiddenObjects.size(),
            o.wallItems.size(),   o.pendingTiles.size(), o.pendingObjects.size()};
}

TEST(PendingOverlayTest, EachModeForEachBase) {
    const PendingDiff diff = sampleDiff();
    ASSERT_EQ(diff.walls.size(), 3u);
    struct Case {
        bool baseIsSecond;
        std::uint8_t mode;
        OverlayCounts expected;
    };
    const Case cases[] = {
        {false, 1, {0, 0, 0, 0, 0, 0}}, // the editor already shows the final state
        {true, 2, {0, 0, 0, 0, 0, 0}},  // the game already shows the published state
        {false, 0, {0, 1, 1, 3, 2, 2}}, {true, 0, {1, 1, 1, 3, 2, 2}},  {false, 2, {2, 1, 1, 2, 1, 1}},
        {true, 1, {2, 1, 1, 2, 1, 1}},  {false, 7, {2, 1, 1, 0, 0, 0}}, // an unknown mode hides what differs
        {true, 3, {2, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(counts(PendingOverlay(diff, c.baseIsSecond, c.mode)), c.expected)
            << c.baseIsSecond << " " << int{c.mode};
}

TEST(PendingOverlayTest, ShadedWallsInBothViews) {
    const PendingDiff diff = sampleDiff();
    const PendingOverlay editor(diff, false, 0);
    ASSERT_EQ(editor.wallItems.size(), 3u);
    // The new wall: tinted where the editor draws it.
    EXPECT_EQ(editor.wallItems[0].wall[0], 2);
    EXPECT_EQ(editor.wallItems[0].mark, 1);
    EXPECT_EQ(editor.wallItems[0].overExisting, 1);
    // The removed wall: the published one drawn as a ghost.
    EXPECT_EQ(editor.wallItems[1].wall[0], 4);
    EXPECT_EQ(editor.wallItems[1].mark, 2);
    EXPECT_EQ(editor.wallItems[1].overExisting, 0);
    EXPECT_TRUE(editor.hiddenWalls.empty());

    const PendingOverlay game(diff, true, 0);
    // The changed wall: the published one hidden, the working one drawn.
    EXPECT_EQ(game.hiddenWalls, (std::vector<std::uint16_t>{(6 << 8) | 6}));
    ASSERT_EQ(game.wallItems.size(), 3u);
    EXPECT_EQ(game.wallItems[2].wall[2], 0); // the working copy's facing
    EXPECT_EQ(game.wallItems[2].mark, 1);
    EXPECT_EQ(game.wallItems[2].overExisting, 0);
    // The removed wall stays drawn by the game, tinted.
    EXPECT_EQ(game.wallItems[1].mark, 2);
    EXPECT_EQ(game.wallItems[1].overExisting, 1);
}

TEST(PendingOverlayTest, StyledBaseTilesAndObjectsAreHiddenAndRedrawn) {
    const PendingOverlay editor(sampleDiff(), false, 0);
    ASSERT_EQ(editor.hiddenTiles.size(), 1u);
    EXPECT_EQ(editor.hiddenTiles[0].col, 2);
    EXPECT_EQ(editor.hiddenTiles[0].row, 2);
    ASSERT_EQ(editor.pendingTiles.size(), 2u);
    EXPECT_EQ(editor.pendingTiles[0].mark, 1);
    EXPECT_EQ(editor.pendingTiles[1].col, 4);
    EXPECT_EQ(editor.pendingTiles[1].mark, 2);
    ASSERT_EQ(editor.hiddenObjects.size(), 1u);
    EXPECT_EQ(editor.hiddenObjects[0].x, 1);
    EXPECT_EQ(editor.hiddenObjects[0].mark, 0);
    ASSERT_EQ(editor.pendingObjects.size(), 2u);
    EXPECT_EQ(editor.pendingObjects[0].mark, 1);
    EXPECT_EQ(editor.pendingObjects[1].x, 9);
    EXPECT_EQ(editor.pendingObjects[1].mark, 2);
}

TEST(PendingViewTest, NamesAndSpellings) {
    EXPECT_STREQ(pendingViewName(0), "Shaded");
    EXPECT_STREQ(pendingViewName(1), "As final");
    EXPECT_STREQ(pendingViewName(2), "Hidden");
    EXPECT_STREQ(pendingViewName(7), "Shaded");
    struct Case {
        const char* text;
        std::optional<std::uint8_t> mode;
    };
    const Case cases[] = {
        {"0", 0},           {"Shaded", 0},       {"1", 1},
        {"final", 1},       {"As-Final", 1},     {"as final", 1},
        {"AS_FINAL", 1},    {" a s-f_inal ", 1}, {"2", 2},
        {"hidden", 2},      {"PUBLISHED", 2},    {"shade", std::nullopt},
        {"", std::nullopt}, {"3", std::nullopt}, {"as\tfinal", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePendingView(c.text), c.mode) << c.text;
}

} // namespace
} // namespace qor::mapedit

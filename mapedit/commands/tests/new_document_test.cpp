#include "mapedit/commands/new_document.h"
#include "mapedit/commands/tests/object_fixture.h"
#include "mapedit/document/write_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qor::mapedit {
namespace {

struct TileSpan {
    std::size_t count = 0;
    int minX = 999, maxX = -999, minY = 999, maxY = -999;
};

TileSpan tilesOf(const MapDocument& doc) {
    TileSpan s;
    for (int y = -1; y <= 254; ++y)
        for (int x = 0; x <= 255; ++x)
            if (doc.tileAt(x, y) != nullptr) {
                ++s.count;
                s.minX = std::min(s.minX, x);
                s.maxX = std::max(s.maxX, x);
                s.minY = std::min(s.minY, y);
                s.maxY = std::max(s.maxY, y);
            }
    return s;
}

TEST(NewDocument, TheDefaultMapOf64Cells) {
    const things::ThingDb db = testing::objectThings();
    const NewMapOptions options = newMapOptions(db);
    EXPECT_EQ(options.baseFloor, 1); // "Grass"
    EXPECT_EQ(options.flooredArea, 64);
    EXPECT_EQ(options.gameTypes, 0x4u);
    const MapDocument doc = newDocument(db, options);
    EXPECT_EQ(doc.sections.size(), 16u);
    const TileSpan s = tilesOf(doc);
    EXPECT_EQ(s.count, 2048u);
    EXPECT_EQ(s.minX, 96);
    EXPECT_EQ(s.maxX, 159);
    EXPECT_EQ(s.minY, 95);
    EXPECT_EQ(s.maxY, 158);
    EXPECT_EQ(doc.tileAt(96, 96)->tile, 1);
    EXPECT_EQ(doc.tileAt(96, 96)->variation, tileVariation(db, 1, 96, 96));
    ASSERT_EQ(doc.objects.size(), 1u);
    const DocObject& start = doc.objects.begin()->second;
    EXPECT_EQ(start.typeName, "PlayerStart");
    EXPECT_EQ(start.header.extent, 1u);
    EXPECT_EQ(start.header.x, 2944.0f);
    EXPECT_EQ(start.header.y, 2944.0f);
    EXPECT_EQ(start.header.details->onPickup, map::ScriptHandler{});
    EXPECT_EQ(start.header.details->decay, 0u);
    EXPECT_EQ(doc.ambientData.red, 165u);
    EXPECT_EQ(doc.ambientData.green, 161u);
    EXPECT_EQ(doc.ambientData.blue, 140u);
    EXPECT_EQ(doc.info.gameTypes, 0x4u);
    EXPECT_STREQ(doc.info.title.data(), "Untitled");
    EXPECT_NO_THROW(mapBytes(doc, db)); // it saves
}

TEST(NewDocument, FloorSizesAndFloorsPastTheTable) {
    const things::ThingDb db = testing::objectThings();
    NewMapOptions options = newMapOptions(db);
    options.flooredArea = 300;
    const std::size_t big = tilesOf(newDocument(db, options)).count;
    options.flooredArea = 254;
    EXPECT_EQ(tilesOf(newDocument(db, options)).count, big);
    for (int area : {0, -5}) {
        options.flooredArea = area;
        EXPECT_EQ(tilesOf(newDocument(db, options)).count, 0u);
    }
    options.flooredArea = 64;
    options.baseFloor = 2;
    EXPECT_EQ(tilesOf(newDocument(db, options)).count, 0u);
}

TEST(NewDocument, TitlesStartAndAmbient) {
    things::ThingDb db = testing::objectThings();
    NewMapOptions options = newMapOptions(db);
    options.title = std::string(70, 'a') + "\xE2\x82\xAC";
    options.playerStart = false;
    options.defaultAmbient = false;
    MapDocument doc = newDocument(db, options);
    EXPECT_EQ(std::strlen(doc.info.title.data()), 63u);
    EXPECT_TRUE(doc.objects.empty());
    EXPECT_EQ(doc.ambientData.red, 0u);
    options.title = "\xE2\x82\xAC \xE4\xB8\x80";
    EXPECT_STREQ(newDocument(db, options).info.title.data(), "\x80 ?");

    // A database without a PlayerStart gets no start, so the map saves.
    db.types.erase(std::find_if(db.types.begin(), db.types.end(),
                                [](const things::ThingType& t) { return t.name == "PlayerStart"; }));
    db.buildIndex();
    options.playerStart = true;
    doc = newDocument(db, options);
    EXPECT_TRUE(doc.objects.empty());
    EXPECT_NO_THROW(mapBytes(doc, db));
}

TEST(TileVariation, RepeatsAlongBothDiagonals) {
    testdata::ThingDbBuilder b;
    b.addFloor("One");
    b.addFloor("Block", 4, 2);
    b.addFloor("Empty", 0, 3);
    const things::ThingDb& db = b.db;
    EXPECT_EQ(tileVariation(db, 1, 3, 1), 6);
    EXPECT_EQ(tileVariation(db, 0, 7, 9), 0);
    EXPECT_EQ(tileVariation(db, 2, 7, 9), 0);
    EXPECT_EQ(tileVariation(db, 3, 7, 9), 0);
    EXPECT_EQ(tileVariation(db, 1, 0, -1), 0); // both halves round toward zero
    EXPECT_EQ(tileVariation(db, 1, 4, 2), 7);
    EXPECT_EQ(tileVariation(db, 1, 11, 1), 6);
    EXPECT_EQ(tileVariation(db, 1, 1, 3), 4 * 1 + 2);
}

} // namespace
} // namespace qor::mapedit

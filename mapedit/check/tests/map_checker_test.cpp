// The map check's section versions, walls, floor tiles, kept floor entries,
// script and trial write.

#include "check_fixture.h"

#include "script/compile.h"
#include "script/object_file.h"

#include "mapedit/document/write_document.h"
#include "qor/map/map_writer.h"

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::checktest;
using Issues = std::vector<Issue>;

qor::map::FloorTile tileOf(std::uint8_t floor, std::uint16_t variation = 0) {
    qor::map::FloorTile t;
    t.tile = floor;
    t.variation = variation;
    return t;
}

TEST(MapChecker, BlankDocumentIsCleanButForItsMissingPlayerStart) {
    EXPECT_EQ(check(MapDocument::blank()), (Issues{warning("ObjectData", "no PlayerStart: nobody can join")}));
    EXPECT_EQ(check(cleanDocument()), Issues{});
}

// The game refuses a map file without a FloorMap section; the writer adds
// one as soon as the map has a floor.
TEST(MapChecker, AMapWithoutAFloorSectionIsAnErrorUntilItHasAFloor) {
    MapDocument doc = cleanDocument();
    std::erase(doc.sections, std::string("FloorMap"));
    const Issues issues = check(doc);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], error("FloorMap", "the map has none, so the game can't load it (paint a floor)"));
    ASSERT_TRUE(doc.setTile(4, 2, tileOf(0)));
    EXPECT_EQ(check(doc), Issues{});
}

TEST(MapChecker, SectionVersionsPastTheGamesSkipTheTrialWrite) {
    MapDocument doc = cleanDocument();
    doc.wallMapVersion = 8;
    doc.sections.push_back("Unknown"); // the trial write would refuse this
    EXPECT_EQ(check(doc), (Issues{error("WallMap", "version 8 (the game reads up to 7)")}));

    MapDocument all = cleanDocument();
    all.info.version = 4;
    all.floorMapVersion = 5;
    all.wayPoints.version = 5;
    all.polygons.version = 5;
    all.secretWalls.version = 3;
    all.windowWalls.version = 3;
    all.destructableWalls.version = 2;
    all.scriptData.version = 2;
    all.objectDataVersion = 2;
    all.objectToc = qor::map::ObjectToc{};
    all.objectToc->version = 2;
    const Issues issues = check(all);
    std::vector<std::string> where;
    for (const Issue& i : issues)
        where.push_back(i.where);
    EXPECT_EQ(where,
              (std::vector<std::string>{"MapInfo", "FloorMap", "WayPoints", "Polygons", "SecretWalls", "WindowWalls",
                                        "DestructableWalls", "ScriptData", "ObjectData", "ObjectTOC"}));
    EXPECT_EQ(issues.front().text, "version 4 (the game reads up to 3)");
}

TEST(MapChecker, TheTrialWriteHandsOverTheEncodedMapOnlyWhenItRan) {
    // A save encodes once, from the check's trial write: what it hands over
    // is the writer's own encoding, and nothing when the write did not run
    // or failed.
    const MapDocument clean = cleanDocument();
    std::vector<std::uint8_t> encoded;
    EXPECT_EQ(checkMap(clean, things(), encoded), Issues{});
    EXPECT_EQ(encoded, qor::map::encodeMap(writeSections(clean, things()), things()));

    MapDocument past = cleanDocument();
    past.wallMapVersion = 8; // an error before the trial write: it doesn't run
    encoded = {1, 2, 3};
    EXPECT_FALSE(checkMap(past, things(), encoded).empty());
    EXPECT_TRUE(encoded.empty());

    MapDocument unknown = cleanDocument();
    unknown.sections.push_back("Unknown"); // the trial write refuses it
    encoded = {1, 2, 3};
    const Issues issues = checkMap(unknown, things(), encoded);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].where, "map");
    EXPECT_TRUE(encoded.empty());
}

TEST(MapChecker, VersionZeroMattersOnlyForListedSections) {
    MapDocument doc = cleanDocument();
    doc.debugData.version = 0;
    doc.ambientData.version = 0;
    doc.scriptObject.version = 0;
    EXPECT_EQ(check(doc), (Issues{error("ScriptObject", "version 0 (the game reads 1 and up)"),
                                  error("AmbientData", "version 0 (the game reads 1 and up)"),
                                  error("DebugData", "version 0 (the game reads 1 and up)")}));
    std::erase(doc.sections, "DebugData");
    std::erase(doc.sections, "AmbientData");
    std::erase(doc.sections, "ScriptObject");
    EXPECT_EQ(check(doc), Issues{});
}

TEST(MapChecker, Walls) {
    MapDocument doc = cleanDocument();
    doc.walls[{255, 1}] = {255, 1, 0, 0};
    doc.walls[{3, 4}] = {3, 4, 0, 0};
    doc.walls[{6, 4}] = {6, 4, 0x8F, 0}; // shape 15
    doc.walls[{8, 4}] = {8, 4, 0, 2};    // past the two wall types
    doc.walls[{10, 4}] = {10, 4, 0x80, 1};
    doc.walls[{12, 4}] = {12, 4, 0x80, 0}; // bit 7 is no part of the shape
    doc.secretWalls.walls.push_back({0xFFFFFFFFu, 5});
    doc.secretWalls.walls.push_back({3, 4});
    doc.destructableWalls.walls.push_back({300, 4});
    doc.windowWalls.walls.push_back({7, 7});
    EXPECT_EQ(check(doc), (Issues{
                              error("wall 255,1", "x 255 ends the wall list"),
                              warning("wall 3,4", "x + y is odd: the game's wall lookups never find it"),
                              warning("wall 6,4", "direction 15 has no image in Stone"),
                              error("wall 8,4", "material 2 is not in thing.bin"),
                              warning("wall 10,4", "direction 0 has no image in Bare"),
                              warning("SecretWalls", "entry at -1,5 has no wall"),
                              warning("DestructableWalls", "entry at 300,4 has no wall"),
                              warning("WindowWalls", "entry at 7,7 has no wall"),
                          }));
}

TEST(MapChecker, FloorTilesAndTheirEdges) {
    MapDocument doc = cleanDocument();
    ASSERT_TRUE(doc.setTile(1, -1, tileOf(5))); // the odd slot of cell (0, 0)
    qor::map::FloorTile edged = tileOf(0);
    for (std::uint8_t direction : {9, 12, 16})
        edged.edges.push_back({0, 0, 0, direction});
    edged.edges.push_back({7, 0, 3, 0});
    ASSERT_TRUE(doc.setTile(4, 2, edged));
    qor::map::FloorTile full = tileOf(0);
    full.edges.assign(255, {1, 0, 0, 0});
    ASSERT_TRUE(doc.setTile(6, 2, full));
    EXPECT_EQ(check(doc), (Issues{
                              error("tile 1,-1", "floor 5 is not in thing.bin"),
                              warning("tile 4,2",
                                      "edge direction 12 is past Rim's 10 shapes (draws another frame's "
                                      "image)"),
                              error("tile 4,2",
                                    "edge direction 16 is past Rim's 16 images (the game reads past "
                                    "them)"),
                              error("tile 4,2", "edge floor 7 is not in thing.bin"),
                              error("tile 4,2", "edge 3 is not in thing.bin"),
                          }));

    full.edges.push_back({0, 0, 1, 0}); // 256 edges, the last one's set unknown
    ASSERT_TRUE(doc.setTile(6, 2, full));
    const Issues issues = check(doc);
    EXPECT_NE(std::find(issues.begin(), issues.end(), error("tile 6,2", "more than 255 edges")), issues.end());
    EXPECT_NE(std::find(issues.begin(), issues.end(), error("tile 6,2", "edge 1 is not in thing.bin")), issues.end());
}

TEST(MapChecker, KeptFloorEntries) {
    const std::string differ =
        "two floor records for one tile pair, with different tiles; the game uses the later one (each tile from the "
        "last record that has it), which is what the editor shows; editing the pair stores it once";
    auto repeated = [](int n) {
        return warning("FloorMap", std::to_string(n) +
                                       " tile pairs have two floor records for one tile pair (the same tiles: an old "
                                       "editor's output); the game uses the later one; kept as stored until the pair "
                                       "is edited");
    };
    MapDocument doc = cleanDocument();
    const qor::map::FloorTile a = tileOf(0);
    const qor::map::FloorTile b = tileOf(1);
    // Three pairs stored twice alike, one as A then B, one with an empty record.
    for (std::uint8_t c : {1, 2, 3}) {
        qor::map::TilePair entry{c, 0, a, b};
        doc.tiles.cell(c, 0) = {a, b};
        doc.keptPairs[pairKey(c, 0)] = {{entry, entry}, a, b};
    }
    doc.tiles.cell(5, 0) = {b, std::nullopt};
    doc.keptPairs[pairKey(5, 0)] = {{{5, 0, a, std::nullopt}, {5, 0, b, std::nullopt}}, b, std::nullopt};
    doc.tiles.cell(6, 0) = {a, std::nullopt};
    doc.keptPairs[pairKey(6, 0)] = {{{6, 0, std::nullopt, std::nullopt}, {6, 0, a, std::nullopt}}, a, std::nullopt};
    const Issue empty =
        warning("FloorMap",
                "1 floor records with no tile in them; the game skips them; kept as stored until the pair is edited");
    EXPECT_EQ(check(doc), (Issues{warning("tile pair 5,0", differ), repeated(3), empty}));

    // An edited pair no longer counts.
    doc.tiles.cell(2, 0).even = tileOf(1, 1);
    EXPECT_EQ(check(doc), (Issues{warning("tile pair 5,0", differ), repeated(2), empty}));
}

TEST(MapChecker, Script) {
    MapDocument doc = cleanDocument();
    const std::string bad = "SCRIPT03";
    doc.scriptObject.bytes.assign(bad.begin(), bad.end());
    doc.sections.push_back("Unknown"); // would fail the trial write
    const Issues broken = check(doc);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].where, "ScriptObject");
    EXPECT_EQ(broken[0].text.rfind("the game can't parse it: ", 0), 0u) << broken[0].text;

    qor::script::CompileOptions options;
    options.allowObjectVariables = true;
    const auto compiled = qor::script::compile("int object.a;", options);
    ASSERT_TRUE(compiled.program);
    doc.scriptObject.bytes = qor::script::writeProgram(*compiled.program);
    EXPECT_EQ(check(doc), (Issues{warning("ScriptObject",
                                          "this map needs a QoR Core server: its script uses object variables, a QoR "
                                          "Core-only feature the original game crashes on (OB-210)"),
                                  error("map", "can't be written: map editor: unknown section Unknown")}));

    // A script the map doesn't list is not looked at.
    std::erase(doc.sections, "ScriptObject");
    doc.scriptObject.bytes.assign(bad.begin(), bad.end());
    EXPECT_EQ(check(doc), (Issues{error("map", "can't be written: map editor: unknown section Unknown")}));
}

} // namespace

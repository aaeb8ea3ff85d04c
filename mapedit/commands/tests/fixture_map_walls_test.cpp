// The wall commands over the fixture game's maps: random placements and
// removals over the Estate list exactly the cells whose wall changes and
// undo; the WallLab's cross loses an arm and becomes a T.
#include "mapedit/commands/wall_commands.h"
#include "mapedit/commands/wall_strokes.h"
#include "mapedit/document/read_document.h"
#include "mapedit/edits/apply_edit.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace qor::mapedit {
namespace {

std::set<Cell> differingCells(const MapDocument& a, const MapDocument& b) {
    std::set<Cell> cells;
    std::set<Cell> all;
    for (const auto& [c, w] : a.walls)
        all.insert(c);
    for (const auto& [c, w] : b.walls)
        all.insert(c);
    for (Cell c : all)
        if (a.wallAt(c) != b.wallAt(c))
            cells.insert(c);
    return cells;
}

TEST(EstateWallsProperty, EditsListExactlyTheChangedCellsAndUndo) {
    qor::testdata::TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    const things::ThingDb things = qor::testdata::fixtureThingDb();
    MapDocument doc =
        loadDocument(folder / "maps" / "Estate" / "Estate.map", things, qor::StockKeys(qor::testdata::testKeyTable()));
    ASSERT_FALSE(doc.walls.empty());
    std::mt19937 rng(1234);
    auto anyCell = [&] {
        std::uniform_int_distribution<int> d(0, 60);
        return Cell{static_cast<std::uint8_t>(d(rng)), static_cast<std::uint8_t>(d(rng))};
    };
    for (int round = 0; round < 150; ++round) {
        Edit edit;
        const int kind = static_cast<int>(rng() % 4);
        if (kind == 0 || kind == 1) {
            WallPlacement p;
            p.material = static_cast<std::uint8_t>(rng() % (things.walls.size() + 1));
            p.facing = static_cast<std::uint8_t>(rng() % 13);
            p.autoFacing = rng() % 4 != 0;
            p.smartDraw = rng() % 3 == 0;
            p.autoVariation = rng() % 2 == 0;
            p.variationTo = 5;
            p.replaceExisting = rng() % 2 == 0;
            p.window = rng() % 5 == 0;
            p.breakable = rng() % 5 == 0;
            if (rng() % 5 == 0)
                p.secret = map::SecretWall{};
            p.seed = static_cast<std::uint32_t>(rng());
            const std::vector<Cell> cells =
                kind == 0 ? wallRectangle(anyCell(), anyCell()) : wallLine(anyCell(), anyCell());
            edit = placeWalls(doc, things, cells, p);
        } else {
            std::vector<Cell> cells;
            auto it = doc.walls.begin();
            if (!doc.walls.empty())
                std::advance(it, static_cast<long>(rng() % doc.walls.size()));
            for (int i = 0; i < 12 && it != doc.walls.end(); ++i, ++it)
                cells.push_back(it->first);
            cells.push_back(anyCell());
            edit = removeWalls(doc, things, cells, kind == 2);
        }
        std::set<Cell> listed;
        for (const Op& op : edit.ops)
            for (const WallChange& c : std::get<WallsOp>(op).changes)
                EXPECT_TRUE(listed.insert(c.cell).second) << "listed twice";
        const MapDocument before = doc;
        const Edit undo = apply(doc, edit);
        EXPECT_EQ(differingCells(before, doc), listed) << edit.label;
        MapDocument back = doc;
        apply(back, undo);
        EXPECT_EQ(differingCells(before, back), std::set<Cell>{}) << edit.label;
        EXPECT_TRUE(back == before) << edit.label;
    }
}

TEST(WallLabWalls, RemovingAnArmOfTheCrossLeavesAT) {
    qor::testdata::TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    const things::ThingDb things = qor::testdata::fixtureThingDb();
    MapDocument doc = loadDocument(folder / "maps" / "WallLab" / "WallLab.map", things,
                                   qor::StockKeys(qor::testdata::testKeyTable()));
    EXPECT_EQ(doc.info.gameTypes, 0u);
    ASSERT_TRUE(doc.walls.contains(Cell{100, 100}));
    EXPECT_EQ(doc.walls.at(Cell{100, 100}).facing, 2);
    apply(doc, removeWalls(doc, things, {Cell{99, 99}}, true));
    EXPECT_FALSE(doc.walls.contains(Cell{99, 99}));
    EXPECT_EQ(doc.walls.at(Cell{100, 100}).facing, 5);
    EXPECT_EQ(doc.walls.at(Cell{101, 99}).facing, 0);
    EXPECT_EQ(doc.walls.at(Cell{99, 101}).facing, 0);
    EXPECT_EQ(doc.walls.at(Cell{101, 101}).facing, 1);
}

} // namespace
} // namespace qor::mapedit

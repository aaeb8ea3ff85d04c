// The fixture game's WallLab: a box round the cross's NW arm, delete with
// the thing database, write the map and read it back: the arm is gone, the
// cross is a T without NW and the other arms stand as they were.
#include "selection_fixture.h"

#include "mapedit/document/read_document.h"
#include "mapedit/document/write_document.h"
#include "mapedit/selection/delete_selection.h"
#include "mapedit/selection/selection_queries.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include "qor/map/map_file.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

TEST(WallLabDelete, BoxOverTheNwArmLeavesATAfterSaving) {
    qor::testdata::TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    MapDocument doc = loadDocument(folder / "maps" / "WallLab" / "WallLab.map", fixtureThings(),
                                   qor::StockKeys(qor::testdata::testKeyTable()));
    ASSERT_EQ(doc.walls.at(Cell{100, 100}).facing, 2);

    // The box holds only the centre of wall cell (99, 99), (2288, 2288).
    const Region box{Region::box, {WorldPoint{2280, 2280}, WorldPoint{2297, 2297}}};
    const Selection sel = selectInRegion(doc, box, KindFilter{false, true, false, false});
    ASSERT_EQ(sel.walls, (std::set<Cell>{Cell{99, 99}}));
    const MapDocument before = doc;
    apply(doc, deleteSelection(doc, sel, fixtureThings(), true));

    const std::vector<std::uint8_t> bytes = mapBytes(doc, fixtureThings());
    const MapDocument saved = readDocument(qor::map::MapFile(bytes.data(), bytes.size()), fixtureThings());
    EXPECT_FALSE(saved.walls.contains(Cell{99, 99}));
    EXPECT_EQ(saved.walls.at(Cell{100, 100}).facing, 5);
    for (Cell arm : {Cell{101, 99}, Cell{99, 101}, Cell{101, 101}})
        EXPECT_EQ(saved.walls.at(arm), before.walls.at(arm)) << int{arm.x} << "," << int{arm.y};
    EXPECT_EQ(saved.walls.size(), before.walls.size() - 1);
}

} // namespace

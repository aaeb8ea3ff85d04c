#include "mapedit/session/selection_keys.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;

// A chest (1) holding an item (2); a crate (3).
MapDocument chestDocument() {
    MapDocument doc;
    DocObject o;
    o.typeName = "Chest";
    doc.objects[1] = o;
    doc.objects[3] = o;
    o.carrier = 1;
    doc.objects[2] = o;
    return doc;
}

TEST(SelectionKeys, EveryMemberByItsKey) {
    const Selection sel{{2, 3, 9}, {Cell{12, 40}}, {FloorCell{3, -1}}, {6}, {4}};
    EXPECT_EQ(selectionKeys(chestDocument(), sel),
              (ElementKeys{elementKey(ElementKind::Object, 1), elementKey(ElementKind::Object, 3),
                           elementKey(ElementKind::Object, 9), elementKey(ElementKind::Wall, 12, 40),
                           elementKey(ElementKind::Tile, 3, -1), elementKey(ElementKind::Waypoint, 6),
                           elementKey(ElementKind::Polygon, 4)}));
}

TEST(SelectionKeys, DropLockedByOthers) {
    const MapDocument doc = chestDocument();
    const Selection sel{{2, 3}, {Cell{1, 1}}, {FloorCell{2, 2}}, {6}, {4}};
    LockTable table;
    table.take(5, {elementKey(ElementKind::Object, 1)}, 0);
    table.take(2, {elementKey(ElementKind::Wall, 1, 1), elementKey(ElementKind::Polygon, 4)}, 0);
    std::size_t dropped = 99;
    Selection expected = sel;
    expected.objects = {3};
    EXPECT_EQ(dropLockedByOthers(doc, sel, table, 2, &dropped), expected);
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(dropLockedByOthers(doc, sel, table, 5, &dropped).walls.size(), 0u);
    EXPECT_EQ(dropped, 2u);
    table.releaseAll(5);
    EXPECT_EQ(dropLockedByOthers(doc, sel, table, 2, &dropped), sel);
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(dropLockedByOthers(doc, sel, table, 2), sel);
}

} // namespace

#include "mapedit/session/preview.h"
#include "qor/core/format_error.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;

MapDocument twoObjects() {
    MapDocument doc;
    DocObject o;
    o.typeName = "Chest";
    doc.objects[1] = o;
    doc.objects[2] = o;
    doc.nextObjectId = 3;
    return doc;
}

Edit moveTo(std::uint32_t id, float x) {
    return Edit{"move", {MoveObjectsOp{{{id, x, 5}}}}};
}

TEST(Preview, ShowsOneEditAtATimeAndRevertsToTheCommittedDocument) {
    const MapDocument committed = twoObjects();
    MapDocument doc = committed;
    Preview p;

    EXPECT_EQ(p.revert(doc), Edit{});
    EXPECT_EQ(doc, committed);

    p.show(doc, moveTo(1, 40));
    p.show(doc, moveTo(2, 80));
    MapDocument onlyB = committed;
    onlyB.objects[2].header.x = 80;
    onlyB.objects[2].header.y = 5;
    EXPECT_EQ(doc.objects, onlyB.objects);
    EXPECT_TRUE(p.inverse);

    EXPECT_EQ(p.revert(doc), moveTo(2, 80));
    EXPECT_EQ(doc, committed);
    EXPECT_FALSE(p.inverse);
    EXPECT_EQ(p.edit, Edit{});
}

TEST(Preview, AnEmptyOrFailingEditLeavesNothingShown) {
    const MapDocument committed = twoObjects();
    MapDocument doc = committed;
    Preview p;
    p.show(doc, moveTo(1, 40));
    p.show(doc, Edit{"nothing", {WallsOp{}}});
    EXPECT_EQ(doc, committed);
    EXPECT_FALSE(p.inverse);

    p.show(doc, moveTo(1, 40));
    EXPECT_THROW(p.show(doc, moveTo(77, 1)), qor::FormatError);
    EXPECT_EQ(doc, committed);
    EXPECT_FALSE(p.inverse);
    EXPECT_EQ(p.revert(doc), Edit{});
}

} // namespace

// The cell hash's check values, aligned variations and the alignment a
// document's tiles vote for.
#include "mapedit/commands/floor_variants.h"

#include "mapedit/commands/tests/floor_fixture.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

using testing::floorThings;
using testing::tileOf;

constexpr std::int32_t checker = 4; // 3 columns, 2 rows

TEST(CellHash, GivesTheCheckValues) {
    EXPECT_EQ(cellHash(0, 0, 0, 0), 0x9B72826Eu);
    EXPECT_EQ(cellHash(10, 20, 1, 0xA11CE), 0xDB8FCB39u);
    EXPECT_EQ(cellHash(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0x51ED27), 0x740C8616u);
}

TEST(AlignedVariant, StaysInTheBlockForEveryCellAndOffset) {
    const things::ThingDb db = floorThings();
    FloorAlignment a;
    a.offsets[checker] = {-7, 5};
    for (int y = -1; y <= 254; ++y)
        for (int x = y & 1; x <= 255; x += 2) {
            const std::int32_t v = alignedVariant(a, db, checker, x, y);
            ASSERT_GE(v, 0) << x << "," << y;
            ASSERT_LT(v, 6) << x << "," << y;
        }
    // Moving to (x + 1, y + 1) steps a column; to (x + 1, y - 1) a row back.
    EXPECT_EQ(alignedVariant({}, db, checker, 0, 0), 0);
    EXPECT_EQ(alignedVariant({}, db, checker, 1, 1), 1);
    EXPECT_EQ(alignedVariant({}, db, checker, 1, -1), 3);
    EXPECT_EQ(alignedVariant({}, db, checker, 0, 2), 3 * 1 + 1);
}

TEST(AlignedVariant, UnknownAndEmptyBlocksGiveZero) {
    things::ThingDb db = floorThings();
    db.floors[2].columns = 0;
    for (std::int32_t f : {-1, 2, 99})
        EXPECT_EQ(alignedVariant({}, db, f, 11, 7), 0) << f;
}

TEST(FloorAlignment, GivesBackTheOffsetAMapWasPaintedWith) {
    const things::ThingDb db = floorThings();
    FloorAlignment painted;
    painted.offsets[checker] = {2, 1};
    MapDocument doc;
    for (int y = -1; y <= 40; ++y)
        for (int x = y & 1; x <= 40; x += 2)
            doc.setTile(x, y, tileOf(checker, static_cast<std::uint16_t>(alignedVariant(painted, db, checker, x, y))));
    const FloorAlignment measured = floorAlignment(doc, db);
    EXPECT_EQ(measured.offset(checker), (std::pair<std::int32_t, std::int32_t>{2, 1}));
    for (int y = -1; y <= 40; ++y)
        for (int x = y & 1; x <= 40; x += 2)
            ASSERT_EQ(alignedVariant(measured, db, checker, x, y), doc.tileAt(x, y)->variation);
}

TEST(FloorAlignment, OneByOneBlocksAndStrayVariationsDoNotVoteAndTiesTakeTheSmallest) {
    const things::ThingDb db = floorThings();
    MapDocument doc;
    doc.setTile(0, 0, tileOf(0, 0));       // 1 x 1: no vote
    doc.setTile(4, 0, tileOf(checker, 6)); // outside the block: no vote
    EXPECT_TRUE(floorAlignment(doc, db).offsets.empty());
    // Two tiles, each voting for its own offset: (0, 1) and (2, 1).
    doc.setTile(0, 2, tileOf(checker, 1)); // u 1, v -1: column 1 -> ox 0, row 0 -> oy 1
    doc.setTile(2, 0, tileOf(checker, 0)); // u 1, v 1: ox 2, oy 1
    EXPECT_EQ(floorAlignment(doc, db).offset(checker), (std::pair<std::int32_t, std::int32_t>{0, 1}));
}

} // namespace
} // namespace qor::mapedit

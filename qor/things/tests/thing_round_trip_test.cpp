// The reader against the content tool's writer. This only shows that the two
// agree; the hand-built fixtures of the other thing tests pin the format.
#include "qor/things/draw_data.h"
#include "qor/things/thing_db.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

namespace qor::things {
namespace {

TEST(ThingRoundTrip, WrittenSampleReadsBackEqual) {
    qor::testdata::ThingDbBuilder builder;
    builder.addSampleContent();
    ThingDb expected = builder.db;
    expected.buildIndex();

    std::vector<std::uint8_t> bytes = builder.plainBytes();
    ThingDb db(bytes.data(), bytes.size());
    EXPECT_EQ(db.floors, expected.floors);
    EXPECT_EQ(db.edges, expected.edges);
    EXPECT_EQ(db.walls, expected.walls);
    EXPECT_EQ(db.sounds, expected.sounds);
    EXPECT_EQ(db.soundOverrides, expected.soundOverrides);
    EXPECT_EQ(db.spells, expected.spells);
    EXPECT_EQ(db.abilities, expected.abilities);
    EXPECT_EQ(db.images, expected.images);
    EXPECT_EQ(db.types, expected.types);
    EXPECT_EQ(db.spellPositions, expected.spellPositions);

    // Every draw record the writer made decodes, and each layout shows an image.
    int decoded = 0;
    for (const ThingType& type : db.types) {
        if (!type.draw)
            continue;
        SCOPED_TRACE(type.name);
        DrawData draw(*type.draw);
        EXPECT_NE(draw.kind, DrawKind::Unknown);
        EXPECT_TRUE(draw.firstImage());
        ++decoded;
    }
    EXPECT_GE(decoded, 8);
}

TEST(ThingRoundTrip, EncipheredFileLoads) {
    qor::testdata::ThingDbBuilder builder;
    builder.addSampleContent();
    ThingDb db = loadThingDb(builder.writeTo(qor::testdata::TempFolder().path()), qor::testdata::testKeyTable());
    EXPECT_EQ(db.types.size(), builder.db.types.size());
    ASSERT_NE(db.find("IconType"), nullptr);
    EXPECT_TRUE(db.find("IconType")->menuIcon);
    EXPECT_NE(db.spell(27), nullptr);
}

} // namespace
} // namespace qor::things

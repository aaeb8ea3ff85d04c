#include "qor/content/table_patches.h"
#include "qor/content/thing_patches.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ContentPatches, NoContentPackLeavesTheDatabaseAlone) {
    qor::testdata::ThingDbBuilder builder;
    builder.addType("Apple", {"CLASS = FOOD"});
    builder.addTypePerClass();
    builder.addSpell(1);
    qor::things::ThingDb& db = builder.db;
    db.buildIndex();
    const qor::things::ThingDb before = db;
    qor::content::applyThingPatches(db);
    EXPECT_EQ(db.types, before.types);
    EXPECT_EQ(db.spells, before.spells);
    EXPECT_EQ(db.generation, before.generation);
    EXPECT_EQ(db.find("Apple"), &db.types[0]);
}

TEST(ContentPatches, NoContentPackLeavesTableBytesAlone) {
    const std::vector<std::uint8_t> original{'A', 'B', 0, 0xFF};
    for (int table : {qor::content::kGameDataTable, qor::content::kMonsterTable, qor::content::kSoundSetTable,
                      qor::content::kModifierTable}) {
        std::vector<std::uint8_t> bytes = original;
        qor::content::tablePatch(table)(bytes);
        EXPECT_EQ(bytes, original) << table;
    }
    std::vector<std::uint8_t> bytes = original;
    qor::content::stringPatch()(bytes);
    EXPECT_EQ(bytes, original);
}

} // namespace

#include "qorcontent/gamefiles/record_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;

namespace {

// Types Goblin and Ogre Lord, then the spell SPELL_BLINK, then a monster
// Goblin: three tables, two of one game-file kind.
RecordIndex sampleIndex() {
    const GameFiles none;
    RecordIndex index;
    RecordIndexBuilder builder{none, index};
    RecordTable& types = builder.addTable(TableType::Things, "Types");
    types.records.emplace_back(TableType::Things, RecordKind::Type, 0, "Goblin", "type 1", 12);
    types.records.emplace_back(TableType::Things, RecordKind::Type, 1, "Ogre Lord");
    builder.addTable(TableType::Things, "Spells")
        .records.emplace_back(TableType::Things, RecordKind::Spell, 0, "SPELL_BLINK");
    builder.addTable(TableType::Monsters, "Monsters")
        .records.emplace_back(TableType::Monsters, RecordKind::Monster, 0, "Goblin");
    index.reindex();
    return index;
}

std::vector<std::string> namesOf(const RecordIndex& index, const std::vector<RecordRef>& refs) {
    std::vector<std::string> out;
    for (const RecordRef& ref : refs)
        out.push_back(index.record(ref)->name);
    return out;
}

TEST(RecordIndex, SearchMatchesAnywhereInTableOrderUpToTheLimit) {
    const RecordIndex index = sampleIndex();
    EXPECT_EQ(namesOf(index, index.search("", 3)), (std::vector<std::string>{"Goblin", "Ogre Lord", "SPELL_BLINK"}));
    EXPECT_EQ(namesOf(index, index.search("LIN", 5000)), (std::vector<std::string>{"Goblin", "SPELL_BLINK", "Goblin"}));
    const std::vector<RecordRef> one = index.search("LIN", 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (RecordRef{TableType::Things, RecordKind::Type, 0}));
    EXPECT_TRUE(index.search("spell_blink and more", 5000).empty());
    EXPECT_EQ(index.search("E L", 10), (std::vector<RecordRef>{{TableType::Things, RecordKind::Type, 1}}));
    EXPECT_EQ(index.recordCount(), 4u);
}

TEST(RecordIndex, LookupsByReference) {
    const RecordIndex index = sampleIndex();
    const RecordRef monster{TableType::Monsters, RecordKind::Monster, 0};
    ASSERT_NE(index.record(monster), nullptr);
    EXPECT_EQ(index.record(monster)->name, "Goblin");
    EXPECT_EQ(index.tableOf(monster)->title, "Monsters");
    EXPECT_EQ(index.record({TableType::Things, RecordKind::Type, 0})->image, 12);
    for (const RecordRef& unknown :
         {RecordRef{TableType::Things, RecordKind::Type, 2}, RecordRef{TableType::Monsters, RecordKind::Type, 0},
          RecordRef{TableType::Strings, RecordKind::Monster, 0}}) {
        EXPECT_EQ(index.record(unknown), nullptr);
        EXPECT_EQ(index.tableOf(unknown), nullptr);
    }
}

TEST(RecordIndex, ReferenceKeyPacksItsThreeFields) {
    EXPECT_EQ((RecordRef{TableType::Maps, RecordKind::File, 0xFFFFFFFFu}.key()),
              (std::uint64_t{10} << 40) | (std::uint64_t{17} << 32) | 0xFFFFFFFFu);
    EXPECT_NE((RecordRef{TableType::Things, RecordKind::Spell, 0}.key()),
              (RecordRef{TableType::Modifiers, RecordKind::Type, 0}.key()));
}

TEST(RecordIndex, TheFirstRecordOfAKeyKeepsIt) {
    const GameFiles none;
    RecordIndex index;
    RecordIndexBuilder builder{none, index};
    RecordTable& t = builder.addTable(TableType::Things, "Types");
    t.records.emplace_back(TableType::Things, RecordKind::Type, 5, "First");
    t.records.emplace_back(TableType::Things, RecordKind::Type, 5, "Second");
    t.records.emplace_back(TableType::Things, RecordKind::Type, 6, "FIRST");
    index.reindex();
    EXPECT_EQ(index.record({TableType::Things, RecordKind::Type, 5})->name, "First");
    EXPECT_EQ(index.recordCount(), 2u);
    EXPECT_EQ(index.find(RecordKind::Type, "first")->id, 5u);

    // A reference kept across a rebuild finds what now has its key.
    t.records.erase(t.records.begin());
    index.reindex();
    EXPECT_EQ(index.record({TableType::Things, RecordKind::Type, 5})->name, "Second");
    t.records.clear();
    index.reindex();
    EXPECT_EQ(index.record({TableType::Things, RecordKind::Type, 5}), nullptr);
    EXPECT_FALSE(index.find(RecordKind::Type, "first"));
}

TEST(RecordIndex, FindByKindAndNameFewAndMany) {
    // Both the walk over a few names and the hashed lookup of many.
    for (const std::uint32_t extra : {0u, 40u}) {
        RecordIndex index = sampleIndex();
        for (std::uint32_t i = 0; i < extra; ++i)
            index.tables[0].records.emplace_back(TableType::Things, RecordKind::Type, 100 + i,
                                                 "Filler" + std::to_string(i));
        index.reindex();
        SCOPED_TRACE(extra);
        EXPECT_EQ(index.find(RecordKind::Type, "GOBLIN"), (RecordRef{TableType::Things, RecordKind::Type, 0}));
        EXPECT_EQ(index.find(RecordKind::Monster, "goblin"), (RecordRef{TableType::Monsters, RecordKind::Monster, 0}));
        EXPECT_EQ(index.find(RecordKind::Spell, "SPELL_BLINK"), (RecordRef{TableType::Things, RecordKind::Spell, 0}));
        EXPECT_FALSE(index.find(RecordKind::Spell, "spell_blink"));
        EXPECT_FALSE(index.find(RecordKind::Ability, "SPELL_BLINK"));
        EXPECT_FALSE(index.find(RecordKind::Type, "Goblins"));
        if (extra) {
            EXPECT_EQ(index.find(RecordKind::Type, "filler39")->id, 139u);
        }
    }
}

TEST(RecordIndex, NameKeyBytes) {
    EXPECT_EQ(recordNameKey(RecordKind::Type, "Goblin"), std::string("\x00goblin", 7));
    EXPECT_EQ(recordNameKey(RecordKind::Spell, "SPELL_BLINK"), "\x81SPELL_BLINK");
    EXPECT_EQ(recordNameKey(RecordKind::File, "A.MAP"),
              "\x11"
              "a.map");
    EXPECT_EQ(recordNameKey(RecordKind::ImageView, "All"),
              "\x92"
              "All");
    // The kinds whose names match in any case.
    for (std::uint8_t k = 0; k <= 18; ++k) {
        const bool caseFree = k == 0 || k == 3 || k == 13 || k == 14 || k == 15 || k == 16 || k == 17;
        const std::string key = recordNameKey(static_cast<RecordKind>(k), "Ab");
        EXPECT_EQ(static_cast<unsigned char>(key[0]), caseFree ? k : k + 0x80) << int{k};
        EXPECT_EQ(key.substr(1), caseFree ? "ab" : "Ab") << int{k};
    }
}

TEST(RecordIndex, RecordKeyLowersAsciiCapitalsOnly) {
    EXPECT_EQ(Record(TableType::Things, RecordKind::Type, 0, "Ogre Lord").key, "ogre lord");
    EXPECT_EQ(Record(TableType::Strings, RecordKind::String, 0, "\xC3\x84Z\xC3\xA9").key, "\xC3\x84z\xC3\xA9");
    const Record r(TableType::Things, RecordKind::Type, 3, "X");
    EXPECT_EQ(r.image, -1);
    EXPECT_TRUE(r.detail.empty());
}

TEST(RecordIndexBuilder, FileTables) {
    GameFiles files;
    RecordIndex index;
    RecordIndexBuilder builder{files, index};
    const RecordTable& none = builder.addFileTable(TableType::Fonts, {});
    EXPECT_TRUE(none.records.empty());
    EXPECT_TRUE(none.loaded);
    EXPECT_EQ(none.title, "Fonts");
    builder.addFileTable(TableType::Maps, {"maps/Arena1/Arena1.map", "maps/odd/"});
    const RecordTable& maps = index.tables[1];
    ASSERT_EQ(maps.records.size(), 2u);
    EXPECT_EQ(maps.records[0].name, "Arena1.map");
    EXPECT_EQ(maps.records[0].id, 0u);
    EXPECT_EQ(maps.records[0].kind, RecordKind::File);
    EXPECT_EQ(maps.records[0].table, TableType::Maps);
    EXPECT_EQ(maps.records[0].image, -1);
    EXPECT_EQ(maps.records[1].name, "");
    EXPECT_EQ(maps.records[1].id, 1u);
}

TEST(RecordIndexBuilder, TablesAreLoadedAsTheirStatusSays) {
    GameFiles files;
    files.status.push_back({TableType::Things, "thing.bin", false, false, "not found"});
    files.status.push_back({TableType::Monsters, "monster.bin", true, false, ""});
    files.status.push_back({TableType::Audio, "Audio.bag", false, false, "broken"});
    RecordIndex index;
    RecordIndexBuilder builder{files, index};
    EXPECT_FALSE(builder.addTable(TableType::Things, "Types").loaded);
    EXPECT_TRUE(builder.addTable(TableType::Monsters, "Monsters").loaded);
    EXPECT_TRUE(builder.addTable(TableType::Images, "Images").loaded);
    // A file list is always listed as loaded.
    EXPECT_TRUE(builder.addFileTable(TableType::Audio, {"a.wav"}).loaded);
    EXPECT_EQ(index.tables[0].title, "Types");
    EXPECT_EQ(index.tables[2].kind, TableType::Images);
}

} // namespace

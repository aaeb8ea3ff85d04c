#include "script/name_lists.h"

#include "qor/strings/string_table.h"
#include "qor/things/thing_db.h"
#include "script/reference_checks.h"
#include "script/tests/reference_check_calls.h"

#include <gtest/gtest.h>

namespace qor::script {
namespace {

TEST(NameLists, WithoutSourcesTheDataFreeListsArePresent) {
    NameLists lists;
    buildNameLists(lists, {});
    for (RefKind k : {0, 1, 3, 4, 5, 6, 7, 8})
        EXPECT_TRUE(lists[k]) << int(k);
    for (RefKind k : {2, 9, 10, 11, 12, 13, 14, 15, 16})
        EXPECT_FALSE(lists[k]) << int(k);

    const ValueSet& fx = *lists[0];
    EXPECT_EQ(fx.entries.size(), 21u);
    ASSERT_TRUE(fx.find("blue_sparks"));
    EXPECT_EQ(fx.find("blue_sparks")->name, "BLUE_SPARKS");
    ASSERT_TRUE(fx.find("WHITE_FLASH"));
    EXPECT_EQ(fx.find("WHITE_FLASH")->detail, "point at (x1, y1)");
    EXPECT_FALSE(fx.find("GREEN_BOLT"));
    EXPECT_EQ(fx.note("GREEN_BOLT"),
              std::optional<std::string_view>(
                  "the original sends it from leftover coordinates (OB-055); QoR Core sends nothing"));
    EXPECT_EQ(fx.note("SUMMON"),
              std::optional<std::string_view>("it is in the game's list of effects, but Effect doesn't send it"));

    EXPECT_TRUE(lists[4]->find("NULL"));
    EXPECT_EQ(lists[4]->find("NULL")->detail, "an empty slot");
    EXPECT_FALSE(lists[3]->find("NULL"));
    ASSERT_TRUE(lists[7]->find("BOMBER"));
    EXPECT_EQ(lists[7]->find("BOMBER")->detail, "monster subclass, bit 13");
    EXPECT_EQ(lists[8]->find("NORMAL")->detail, "Replay and Done buttons");
    ASSERT_TRUE(lists[6]->find("MONSTER"));
    EXPECT_EQ(lists[6]->find("MONSTER")->detail, "class bit 1");
    // Effect "GREEN_BOLT" turns into a warning that carries the note.
    std::optional<std::string> warning = checkReference(lists, 100, 0, "GREEN_BOLT");
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("OB-055"), std::string::npos) << *warning;
    ASSERT_FALSE(lists[1]->entries.empty());
    EXPECT_EQ(lists[1]->entries.front().detail.rfind("sound ", 0), 0u);
}

// With the thing database a sound's detail says how far it is heard (15
// units a step, 600 by default) or that it has no files to play.
TEST(NameLists, SoundDetailsComeFromTheWorldsSoundTable) {
    qor::things::ThingDb things;
    qor::things::SoundRecord far;
    far.name = "AnchorCast";
    far.range = 50;
    far.samples = {"anchor1", "anchor2"};
    things.sounds.push_back(far);
    qor::things::SoundRecord plain;
    plain.name = "BlindCast";
    plain.samples = {"blind"};
    things.sounds.push_back(plain);
    NameSources sources;
    sources.things = &things;
    NameLists lists;
    buildNameLists(lists, sources);
    ASSERT_TRUE(lists[1]);
    struct Case {
        const char* name;
        const char* detail;
    };
    for (const Case& c :
         {Case{"AnchorCast", "sound 1, heard to 750 units"}, Case{"BlindCast", "sound 4, heard to 600 units"},
          Case{"AnchorOn", "sound 2, no sound files: plays nothing"}}) {
        ASSERT_TRUE(lists[1]->find(c.name)) << c.name;
        EXPECT_EQ(lists[1]->find(c.name)->detail, c.detail) << c.name;
    }
}

// Each enchantment names the spell that gives it: by title where the game data
// has one, by the spell's name without it, and says so when no spell does.
TEST(NameLists, EnchantmentsNameTheirSpells) {
    NameLists lists;
    buildNameLists(lists, {});
    ASSERT_TRUE(lists[5]);
    const ValueSet& bare = *lists[5];
    EXPECT_EQ(bare.entries.size(), 32u);
    struct Case {
        const char* name;
        const char* detail;
    };
    for (const Case& c :
         {Case{"ENCHANT_INVISIBLE", "from SPELL_INVISIBILITY"},
          Case{"ENCHANT_REFLECTIVE_SHIELD", "from SPELL_OVAL_SHIELD"}, Case{"ENCHANT_ANTI_MAGIC", "from SPELL_NULLIFY"},
          Case{"ENCHANT_DETECTING", "no spell gives it"}, Case{"ENCHANT_SNEAK", "no spell gives it"}}) {
        ASSERT_TRUE(bare.find(c.name)) << c.name;
        EXPECT_EQ(bare.find(c.name)->detail, c.detail) << c.name;
    }
    EXPECT_FALSE(bare.find("enchant_invisible")); // names match exactly

    qor::things::ThingDb things;
    qor::things::SpellRecord haste;
    haste.name = "SPELL_HASTE";
    haste.title = "SPELL:Haste";
    things.spells.push_back(haste);
    qor::strings::StringTable strings;
    qor::strings::StringTable::Label title;
    title.name = "SPELL:Haste";
    title.strings.push_back({u"Haste", {}});
    strings.labels.push_back(title);
    NameSources sources;
    sources.things = &things;
    sources.strings = &strings;
    ValueSet titled = enchantmentList(sources);
    EXPECT_EQ(titled.find("ENCHANT_HASTED")->detail, "from Haste");
    EXPECT_EQ(titled.find("ENCHANT_SLOWED")->detail, "from SPELL_SLOW"); // no record: its name
}

TEST(NameLists, ThingTypesPortraitsAndTextKeysFromTheirSources) {
    qor::things::ThingDb things;
    things.types.resize(3);
    things.types[0].name = "Barrel";
    things.types[1].name = "";
    things.types[2].name = "Barrel";
    for (const char* n : {"Pic", "AldwynPic", "HorvathPic12", "Picture", "Pic_1", "12", "AldwynPic"})
        things.images.push_back({n, std::nullopt, std::nullopt});
    qor::strings::StringTable strings;
    auto label = [&](std::string name, std::vector<std::u16string> texts) {
        qor::strings::StringTable::Label l;
        l.name = std::move(name);
        for (auto& t : texts)
            l.strings.push_back({std::move(t), {}});
        strings.labels.push_back(std::move(l));
    };
    label("Foo", {u"Hello\nworld"});
    label("FOO", {u"other"});
    label("Hi:Three", {u"Hi", u"b", u"c"});
    label("Journal:", {u"x"});
    label("JOURNAL:Quest1", {u"  Find the key\t"});
    label("Empty", {});
    label("Long", {std::u16string(100, u'\u00e9')});

    NameLists lists;
    NameSources sources;
    sources.things = &things;
    sources.strings = &strings;
    buildNameLists(lists, sources);

    ASSERT_TRUE(lists[2]);
    EXPECT_EQ(lists[2]->entries.size(), 1u);
    EXPECT_EQ(lists[2]->find("Barrel")->value, 0);
    std::vector<std::string> portraits;
    for (const auto& e : lists[11]->entries)
        portraits.push_back(e.name);
    EXPECT_EQ(portraits, (std::vector<std::string>{"AldwynPic", "HorvathPic12", "Pic"}));

    const ValueSet& keys = *lists[9];
    EXPECT_EQ(keys.find("foo")->name, "Foo");
    EXPECT_EQ(keys.find("Foo")->detail, "Hello ...");
    EXPECT_EQ(keys.find("Hi:Three")->detail, "Hi  (3 variants)");
    EXPECT_EQ(keys.find("Empty")->detail, "(empty text)");
    // 90 bytes is 45 two-byte characters: the cut keeps whole characters.
    EXPECT_EQ(keys.find("Long")->detail.size(), 93u);
    const ValueSet& journal = *lists[10];
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].name, "Quest1");
    EXPECT_EQ(journal.entries[0].detail, "Find the key");
}

// The editor's palette describes the types: a thing type shows the palette's
// text for it, or its folder when there is none, and each class counts the
// types that have it. A palette without the thing database it describes is
// not read.
TEST(NameLists, ThePaletteDescribesThingTypesAndCountsClasses) {
    qor::things::ThingDb things;
    things.types.resize(4);
    things.types[0].name = "Barrel";
    things.types[1].name = "SecretDoor";
    things.types[2].name = "Ogre";
    things.types[3].name = "Unlisted";
    constexpr std::uint32_t kMonster = 1u << 1, kDoor = 1u << 7, kImmobile = 1u << 22;
    const std::vector<PaletteType> palette = {
        {"Wooden barrel", "Objects/Containers", kImmobile},
        {"", "Hidden/Doors", kDoor | kImmobile},
        {"Ogre warlord", "Monsters", kMonster},
    };
    NameSources sources;
    sources.things = &things;
    sources.palette = &palette;
    NameLists lists;
    buildNameLists(lists, sources);

    const ValueSet& types = *lists[2];
    const std::pair<const char*, const char*> details[] = {
        {"Barrel", "Wooden barrel"}, {"SecretDoor", "Hidden/Doors"}, {"Ogre", "Ogre warlord"}, {"Unlisted", ""}};
    for (const auto& [name, detail] : details) {
        ASSERT_TRUE(types.find(name)) << name;
        EXPECT_EQ(types.find(name)->detail, detail) << name;
    }
    const ValueSet& classes = *lists[6];
    EXPECT_EQ(classes.find("MONSTER")->detail, "class bit 1, 1 thing type");
    EXPECT_EQ(classes.find("IMMOBILE")->detail, "class bit 22, 2 thing types");
    EXPECT_EQ(classes.find("PLAYER")->detail, "class bit 2, 0 thing types");

    NameLists without;
    NameSources strayPalette;
    strayPalette.palette = &palette;
    buildNameLists(without, strayPalette);
    EXPECT_EQ(without[6]->find("MONSTER")->detail, "class bit 1");
}

} // namespace
} // namespace qor::script

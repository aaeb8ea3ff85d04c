#include "qor/audio/sound_settings.h"

#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

namespace qor::audio {
namespace {

std::uint32_t idOf(std::string_view name) {
    return *soundId(name);
}

TEST(SoundSettings, DefinitionsThenOverridesFromAWrittenDatabase) {
    testdata::ThingDbBuilder b;
    auto& far = b.addSound("SecretFound", {"a", "b"});
    far.range = 40; // 15 x 40 units
    far.hearing = 3;
    far.volume = 70;
    far.maxInstances = 2;
    b.addSound("LevelUp", {"c"}).range = 0;          // keeps 600
    b.addSound("NoSuchStockSound", {"d"}).range = 9; // skipped
    b.addSound("bigbell", {"e"});                    // names ignore case
    auto& patch = b.addSoundOverride("SecretFound");
    patch.flags = 0x12;
    patch.maxInstances = 5;
    patch.range = -1;
    patch.samples = std::vector<std::string>{"x", "y", "z"};
    b.addSoundOverride("NoSuchStockSound").flags = 7;
    const things::ThingDb db = b.parsed();

    SoundSettingTable table;
    table[5].range = 1; // left over from an earlier build: cleared
    buildSoundTable(table, db);

    const SoundSetting& s = table[idOf("SecretFound")];
    EXPECT_EQ(s.range, -15);
    EXPECT_EQ(s.hearing, 3);
    EXPECT_EQ(s.value2, 70);
    EXPECT_EQ(s.flags, 0x12);
    EXPECT_EQ(s.limit, 5);
    EXPECT_EQ(s.variants, 5);

    const SoundSetting& level = table[idOf("LevelUp")];
    EXPECT_EQ(level.range, 600);
    EXPECT_EQ(level.flags, 2);
    EXPECT_EQ(level.variants, 1);
    EXPECT_EQ(table[idOf("BigBell")].variants, 1);

    EXPECT_EQ(table[5].range, 600);
    EXPECT_EQ(table[5].flags, 0);
    EXPECT_EQ(table[5].variants, 0);
    EXPECT_EQ(table[1023].range, 600);
}

TEST(SoundSettings, ARangeInTheDefinitionScalesByFifteen) {
    testdata::ThingDbBuilder b;
    b.addSound("LevelUp", {"a"}).range = 10;
    SoundSettingTable table;
    buildSoundTable(table, b.parsed());
    EXPECT_EQ(table[902].range, 150);
}

} // namespace
} // namespace qor::audio

// The option tables, their lists and the newest record versions.

#include "mapedit/fields/field_options.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

TEST(FieldOptions, NewestRecordVersionMatchesKindNamesExactly) {
    struct Case {
        const char* name;
        std::uint16_t version;
    } cases[] = {{"MonsterXfer", 64}, {"NPCXfer", 62},         {"WeaponXfer", 64}, {"MonsterGeneratorXfer", 63},
                 {"monsterxfer", 60}, {"npcxfer", 60},         {"", 60},           {"DoorXfer", 60},
                 {"ArmorXfer", 62},   {"RewardMarkerXfer", 63}};
    for (const Case& c : cases)
        EXPECT_EQ(newestRecordVersion(c.name), c.version) << c.name;
}

TEST(FieldOptions, TablesKeepThePanelsOrder) {
    const auto flagsList = optionsFromTable(objectFlagTable());
    ASSERT_EQ(flagsList.size(), 32u);
    EXPECT_EQ(flagsList.front().name, "NO_UPDATE");
    EXPECT_EQ(flagsList.back().name, "MARKED");
    EXPECT_EQ(flagsList.back().value, 0x80000000LL); // widened without sign
    std::uint64_t authoring = 0, all = 0;
    for (std::size_t k = 0; k < flagsList.size(); ++k) {
        if (k < 8)
            authoring += static_cast<std::uint64_t>(flagsList[k].value);
        all |= static_cast<std::uint64_t>(flagsList[k].value);
    }
    EXPECT_EQ(authoring, 0x11408162u);
    EXPECT_EQ(all, 0xFFFFFFFFu); // every bit named once

    const auto classes = optionsFromTable(objectClassTable());
    ASSERT_EQ(classes.size(), 32u);
    EXPECT_EQ(classes.front().name, "MISSILE");
    EXPECT_EQ(classes.back().name, "PICKUP");
    EXPECT_EQ(classes[27].name, "TREASURE");
    EXPECT_EQ(classes[27].value, 0x8000000);
    EXPECT_EQ(classes[1].help, "Creatures and NPCs.");

    std::uint32_t status = 0;
    for (const OptionRow& row : objectStatusTable())
        status += row.value;
    EXPECT_EQ(status, 0x5Eu);

    const auto teams = teamOptions();
    ASSERT_EQ(teams.size(), 10u);
    for (std::size_t k = 0; k < teams.size(); ++k) {
        EXPECT_EQ(teams[k].value, static_cast<std::int64_t>(k));
        EXPECT_TRUE(teams[k].help.empty());
    }
    EXPECT_EQ(teams[9].name, "9 (orange)");
    EXPECT_EQ(spellUseTable().size(), 5u);
}

TEST(FieldOptions, NameListBuilders) {
    const char* const names[] = {"A", "B", "C", "D"};
    const auto options = optionsFromNames(names, 4);
    ASSERT_EQ(options.size(), 4u);
    for (std::int64_t k = 0; k < 4; ++k) {
        EXPECT_EQ(options[k].value, k);
        EXPECT_EQ(options[k].name, names[k]);
        EXPECT_TRUE(options[k].help.empty());
    }

    const auto actions = actionNames();
    ASSERT_EQ(actions.size(), 38u);
    EXPECT_EQ(actions.front(), "ACTION_IDLE");
    for (const auto& a : actions)
        EXPECT_NE(a, "ACTION_INVALID");

    const auto enchantments = enchantmentNames();
    ASSERT_EQ(enchantments.size(), 32u);
    EXPECT_EQ(enchantments.front(), "ENCHANT_INVISIBLE");
    EXPECT_EQ(enchantments.back(), "ENCHANT_SNEAK");
}

} // namespace
} // namespace qor::mapedit

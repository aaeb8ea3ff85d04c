// The builtins' priorities in the settings, the list's filter and sorts,
// the prototypes and the stock-map usage sentence.

#include "qorsdl/src/editor/script_panel/tests/script_fixture.h"

#include "qor/core/files.h"
#include "qor/script/builtin_table.h"
#include "qorsdl/src/editor/script_panel/builtin_list.h"
#include "script/builtin_reference.h"

#include <algorithm>

namespace qorsdl::script_panel::testing {
namespace {

using editor::filterBuiltins;

std::string settingsFile(const std::filesystem::path& folder) {
    const std::vector<std::uint8_t> bytes = qor::readFile(folder / "settings.txt");
    return std::string(bytes.begin(), bytes.end());
}

TEST(BuiltinPriorities, SettingsLinesSplitAtTheLastComma) {
    qor::mapedit::EditorSettings s;
    s.readText(
        "script.builtinPriority=Wall,7\n"
        "script.builtinPriority=,2\n"
        "script.builtinPriority=Wall\n"
        "script.builtinPriority=A,B,2\n");
    EXPECT_EQ(s.builtinPriority, (editor::PriorityMap{{"A,B", 2}, {"Wall", 3}}));
    EXPECT_EQ(editor::builtinPriority(s.builtinPriority, "Wall"), editor::PriorityFavourite);
    EXPECT_EQ(editor::builtinPriority(s.builtinPriority, "Other"), editor::PriorityNormal);
    const editor::PriorityMap stray{{"Odd", 9}, {"Neg", -4}};
    EXPECT_EQ(editor::builtinPriority(stray, "Odd"), 3);
    EXPECT_EQ(editor::builtinPriority(stray, "Neg"), 0);
}

TEST_F(ScriptPanelTest, SettingAPriorityIsSavedAtOnceAndNormalRemovesTheLine) {
    const std::int32_t wall = 0;
    panel->setBuiltinPriority(wall, editor::PriorityFavourite);
    EXPECT_EQ(editor->statusText, "Wall: a favourite");
    EXPECT_NE(settingsFile(user.path()).find("script.builtinPriority=Wall,3\n"), std::string::npos);
    panel->setBuiltinPriority(wall, editor::PriorityHigh);
    EXPECT_EQ(editor->statusText, "Wall: priority High");
    panel->setBuiltinPriority(wall, editor::PriorityNormal);
    EXPECT_EQ(editor->statusText, "Wall: priority Normal");
    EXPECT_EQ(settingsFile(user.path()).find("script.builtinPriority=Wall"), std::string::npos);
    EXPECT_TRUE(editor->settings.builtinPriority.empty());
}

TEST(BuiltinList, RowsAndPrototypes) {
    const auto& rows = editor::builtinRows();
    ASSERT_EQ(rows.size(), 211u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.search, qor::script::asciiLower(row.search)) << row.name;
        EXPECT_NE(
            row.search.find(qor::script::asciiLower(editor::generatedPrototype(static_cast<unsigned>(row.number)))),
            std::string::npos);
    }
    EXPECT_EQ(editor::generatedPrototype(0), "object Wall(int, int)");
    for (const unsigned n : {184u, 185u, 196u})
        EXPECT_NE(rows[n].search.find(qor::script::asciiLower(*qor::script::placeholderBuiltinName(n))),
                  std::string::npos);
    EXPECT_STREQ(editor::priorityName(7), "Normal");
    EXPECT_STREQ(editor::builtinSortName(9), "Priority");
}

std::vector<std::string> names(const std::vector<std::int32_t>& numbers) {
    std::vector<std::string> out;
    for (const std::int32_t n : numbers)
        out.emplace_back(qor::script::builtinAt(static_cast<unsigned>(n)).name);
    return out;
}

TEST(BuiltinList, SortsAndFilters) {
    const auto& rows = editor::builtinRows();
    editor::PriorityMap none;
    // By priority without priorities: by name, letter case aside.
    const auto byName = names(filterBuiltins(rows, none, editor::SortPriority, false, ""));
    ASSERT_EQ(byName.size(), 211u);
    EXPECT_TRUE(std::is_sorted(byName.begin(), byName.end(), editor::caselessLess));
    EXPECT_EQ(byName, names(filterBuiltins(rows, none, editor::SortName, false, "")));

    const std::string low(qor::script::builtinAt(5).name);
    editor::PriorityMap some{{"Wall", 3}, {"Print", 2}, {low, 0}};
    const auto ranked = names(filterBuiltins(rows, some, editor::SortPriority, false, ""));
    EXPECT_EQ(ranked.front(), "Wall");
    EXPECT_EQ(ranked[1], "Print");
    EXPECT_EQ(ranked.back(), low);
    EXPECT_EQ(names(filterBuiltins(rows, some, editor::SortPriority, true, "")), std::vector<std::string>{"Wall"});

    // By category: the builtins without one first, by priority then name.
    const auto byCategory = filterBuiltins(rows, some, editor::SortCategory, false, "");
    bool seenCategory = false;
    for (const std::int32_t n : byCategory) {
        const bool empty = rows[static_cast<std::size_t>(n)].category.empty();
        EXPECT_FALSE(empty && seenCategory) << rows[static_cast<std::size_t>(n)].name;
        seenCategory = seenCategory || !empty;
    }
    const auto byNumber = filterBuiltins(rows, some, editor::SortNumber, false, "");
    EXPECT_TRUE(std::is_sorted(byNumber.begin(), byNumber.end()));
    const auto byUse = filterBuiltins(rows, none, editor::SortUse, false, "");
    for (std::size_t i = 1; i < byUse.size(); ++i)
        EXPECT_GE(rows[static_cast<std::size_t>(byUse[i - 1])].calls, rows[static_cast<std::size_t>(byUse[i])].calls);

    // The caller lowers the query; a type name matches every prototype with it.
    const auto objects = filterBuiltins(rows, none, editor::SortNumber, false, qor::script::asciiLower("OBJECT"));
    std::size_t withObject = 0;
    for (const auto& row : rows)
        withObject += editor::generatedPrototype(static_cast<unsigned>(row.number)).find("object") != std::string::npos;
    EXPECT_GE(objects.size(), withObject);
    EXPECT_GT(withObject, 5u);
    EXPECT_TRUE(filterBuiltins(rows, none, editor::SortNumber, false, "no builtin says this").empty());
}

TEST(BuiltinList, TheUsageSentence) {
    qor::script::BuiltinDoc doc;
    const std::string n = std::to_string(qor::script::builtinReference().scripts);
    EXPECT_EQ(editor::stockUsageText(doc, true), "Not used by any stock map.");
    doc.usageMaps = 1;
    doc.usageCalls = 1;
    doc.usageTopMaps = {"War01A"};
    EXPECT_EQ(editor::stockUsageText(doc, false), "Used in 1 of the " + n + " stock map scripts (1 call).");
    doc.usageMaps = 2;
    doc.usageCalls = 5;
    doc.usageTopMaps = {"War01A", "Con02B"};
    EXPECT_EQ(editor::stockUsageText(doc, true),
              "Used in 2 of the " + n + " stock map scripts (5 calls), e.g. War01A, Con02B.");
}

} // namespace
} // namespace qorsdl::script_panel::testing

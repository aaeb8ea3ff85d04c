// The built-in Luau sources: the table's rows, their order and their lookup.
#include "modes/script/builtin_sources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qor::modes::builtinSources;
using qor::modes::findBuiltinSource;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(BuiltinSources, RowsInTheirOrderEqualTheirFiles) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"mapgen", "mapgen/util.luau"},     {"mapgen", "mapgen/biomes.luau"}, {"mapgen", "mapgen/layout.luau"},
        {"mapgen", "mapgen/features.luau"}, {"mapgen", "mapgen/floors.luau"}, {"mapgen", "mapgen/arena.luau"},
        {"defs", "defs/server.d.luau"},     {"defs", "defs/ui.d.luau"},       {"delve", "server/data.luau"},
        {"delve", "server/main.luau"},      {"delve", "server/rules.luau"},   {"delve", "server/acts.luau"},
        {"delve", "server/levels.luau"},    {"delve", "server/draws.luau"},   {"delve", "server/commands.luau"},
        {"delve", "server/run.luau"},       {"delve", "server/words.luau"},   {"delve", "server/lobby.luau"},
        {"delve", "server/told.luau"},      {"delve", "server/level.luau"},   {"tide", "server/data.luau"},
        {"tide", "server/main.luau"},       {"tide", "server/rules.luau"},    {"tide", "server/pickups.luau"},
        {"tide", "server/spawns.luau"},     {"tide", "server/levels.luau"},   {"tide", "server/run.luau"},
        {"tide", "server/util.luau"},       {"tide", "server/shrines.luau"},  {"tide", "server/chat.luau"},
        {"tide", "server/weapons.luau"},    {"tide", "server/fall.luau"},     {"tide", "server/lobby.luau"},
        {"tide", "server/told.luau"},       {"tide", "server/arena.luau"},    {"tide", "server/params.luau"},
    };
    const auto rows = builtinSources();
    ASSERT_EQ(rows.size(), 36u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].package, expected[i].first) << i;
        EXPECT_EQ(rows[i].path, expected[i].second) << i;
    }
    // Each row's text is its file's, byte for byte (the build's list names them).
    std::ifstream list(QOR_BUILTIN_SOURCE_ROWS);
    std::string line;
    std::size_t i = 0;
    while (std::getline(list, line) && !line.empty()) {
        ASSERT_LT(i, rows.size());
        const std::string file = line.substr(line.rfind('|') + 1);
        EXPECT_EQ(rows[i].text, fileText(file)) << file;
        EXPECT_FALSE(rows[i].text.empty()) << file;
        ++i;
    }
    EXPECT_EQ(i, rows.size());
}

TEST(BuiltinSources, PackagesAndPairsAreKnownAndUnique) {
    const std::set<std::string_view> packages = {"mapgen", "defs", "delve", "tide"};
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const auto& row : builtinSources()) {
        EXPECT_TRUE(packages.contains(row.package)) << row.package;
        EXPECT_TRUE(seen.insert({row.package, row.path}).second) << row.package << " " << row.path;
    }
}

TEST(BuiltinSources, LookupIsExact) {
    ASSERT_TRUE(findBuiltinSource("mapgen", "mapgen/util.luau"));
    EXPECT_EQ(findBuiltinSource("mapgen", "mapgen/util.luau")->data(), builtinSources()[0].text.data());
    EXPECT_FALSE(findBuiltinSource("mapgen", "util.luau"));
    EXPECT_FALSE(findBuiltinSource("Mapgen", "mapgen/util.luau"));
    EXPECT_FALSE(findBuiltinSource("mapgen", "mapgen/util.luau "));
    const auto delve = findBuiltinSource("delve", "server/main.luau");
    const auto tide = findBuiltinSource("tide", "server/main.luau");
    ASSERT_TRUE(delve && tide);
    EXPECT_NE(delve->data(), tide->data());
}

} // namespace

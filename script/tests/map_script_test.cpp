#include "script/map_script.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::script {
namespace {

qor::map::MapFile mapWith(std::vector<std::uint8_t> section) {
    qor::map::MapFile map;
    map.sections.push_back({"MapInfo", {1, 2}});
    map.sections.push_back({"ScriptObject", std::move(section)});
    return map;
}

std::string failure(const qor::map::MapFile& map) {
    try {
        readMapScript(map);
    } catch (const qor::FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(MapScript, ReadsTheSection) {
    qor::map::ScriptObject script{1, {'S', 'C'}};
    qor::map::ScriptObject read = readMapScript(mapWith(qor::map::writeScriptObject(script)));
    EXPECT_EQ(read, script);
}

TEST(MapScript, MissingAndDamagedSectionsFailWithTheirOwnTexts) {
    qor::map::MapFile none;
    EXPECT_EQ(failure(none), "map has no ScriptObject section");
    // Length 9 with two bytes behind it; then a whole object with a byte after it.
    std::string cut = failure(mapWith({1, 0, 9, 0, 0, 0, 'S', 'C'}));
    std::string trailing = failure(mapWith({1, 0, 2, 0, 0, 0, 'S', 'C', 'x'}));
    for (const std::string& text : {cut, trailing}) {
        EXPECT_NE(text, "no error");
        EXPECT_EQ(text.find("map has no"), std::string::npos) << text;
    }
}

} // namespace
} // namespace qor::script

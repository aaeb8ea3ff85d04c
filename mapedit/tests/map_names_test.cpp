// Map names the stock game lists and loads, and the names suggested instead.

#include "mapedit/document/map_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qor::mapedit::checkMapName;
using qor::mapedit::suggestMapName;

const std::string tooLong =
    "map names are at most 8 characters, as the game's: its map lists cut a longer name short and don't find the map";
const std::string notPrintable = "map names use printable ASCII characters without spaces";
const std::string forbidden = "map names can't hold \\ / : * ? \" < > |";
const std::string dotted = "a map name can't start or end with '.'";
const std::string solo = "wiz, war or con followed by a digit names a solo map: the game's map lists leave it out";

std::string device(const std::string& name) {
    return name + " is a name Windows keeps for a device";
}
std::string stock(const std::string& name) {
    return name + " is a map that ships with the game: save your edits under a new name";
}

TEST(MapNames, EachRuleWithItsMessage) {
    struct Case {
        std::string name;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"", "a map needs a name"},
        {"my map 12", tooLong}, // the length rule comes before the space
        {"abcdefgh", std::nullopt},
        {"my map", notPrintable},
        {"a\tb", notPrintable},
        {"a\x7F", notPrintable},
        {"caf\x80", notPrintable},
        {"a:b", forbidden},
        {"a|b", forbidden},
        {"a\"b", forbidden},
        {" a:b", notPrintable}, // the first offending byte decides
        {"a: b", forbidden},
        {".hidden", dotted},
        {"arena.", dotted},
        {"a.b", std::nullopt},
        {"con", device("con")},
        {"Con", device("Con")},
        {"nul.x", device("nul.x")},
        {"LPT9", device("LPT9")},
        {"com0", std::nullopt},
        {"com10", std::nullopt},
        {"con1", solo},
        {"WIZ01", solo},
        {"war9x", solo},
        {"wizard", std::nullopt},
        {"war", std::nullopt},
        {"ESTATE", stock("ESTATE")},
        {"estate", stock("estate")},
        {"wiz01a", stock("wiz01a")}, // a stock solo map: the stock rule comes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkMapName(c.name), c.reason);
    }
}

TEST(MapNames, SuggestionsAreUsable) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "_ed"},          {"Arena", "arena_ed"}, {"Estate", "ed_estat"},
        {"my map", "newmap"}, {"con", "con_ed"},     {"War01A", "ed_war01"},
    };
    for (const auto& [name, suggestion] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(suggestMapName(name), suggestion);
        EXPECT_EQ(checkMapName(suggestion), std::nullopt);
    }
}

} // namespace

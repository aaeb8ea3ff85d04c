#pragma once

// The texts the object tools read from the user: their "content.txt" and
// the arguments of their automation steps. The file is hand-edited and the
// steps come from a command line, so every reader takes any text and keeps
// what it reads within bounds.

#include "mapedit/placing/scatter.h"
#include "mapedit/placing/type_palette.h"

#include <array>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

inline constexpr std::size_t maxRecentTypes = 30;
inline constexpr float minCellSize = 40;
inline constexpr float maxCellSize = 160;

// The browser state "content.txt" keeps between sessions.
struct ContentState {
    std::set<std::string> favourites;
    std::deque<std::string> recent; // newest first
    float cellSize = 72;

    bool operator==(const ContentState&) const = default;
};

// A thumbnail size from its text: a decimal number clamped to 40..160; a
// text that is no finite number gives 40.
float readCellSize(std::string_view text);

// Applies the file's lines to the state: "favourite=" and "recent=" lines
// of types the palette has (at most 30 recents), "cell=" lines; other lines
// are ignored.
void readContentText(std::string_view text, const qor::mapedit::TypePalette& palette, ContentState& state);

// The file's text: the favourites in name order, the recents newest first,
// then the thumbnail size.
std::string contentText(const ContentState& state);

// "Tree=2,Rock": one entry per comma-separated item, the weight after the
// item's first "=" (1 without one; a weight that is no finite number counts
// as 0). An empty text gives no entries; an empty item an entry with no name.
std::vector<qor::mapedit::ScatterEntry> parseScatterTypes(std::string_view text);

// "name,x,y": the name before the first comma (the whole text without one)
// and the point when two finite numbers follow it.
struct PrefabPlaceArguments {
    std::string name;
    std::optional<std::array<float, 2>> point;
};
PrefabPlaceArguments parsePrefabPlace(std::string_view text);

// "category,kind,value": none without two commas; the value may hold commas.
struct CategoryRuleArguments {
    std::string category;
    std::string kind;
    std::string value;
};
std::optional<CategoryRuleArguments> parseCategoryRule(std::string_view text);

// The text cut to fit a buffer of n bytes with its terminator, at a UTF-8
// character's start.
std::string cutToBuffer(std::string_view text, std::size_t n);

} // namespace qorsdl

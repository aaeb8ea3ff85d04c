#pragma once

// The builtins as the Script Reference lists them: one row per builtin with
// its search text, the priorities the author gives them (kept in the
// editor's settings), the five sort orders, the prototypes and the sentence
// on the stock maps' use of a builtin. No Dear ImGui here.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {
struct BuiltinDoc;
}

namespace qorsdl::editor {

enum BuiltinPriority : std::int32_t { PriorityLow = 0, PriorityNormal = 1, PriorityHigh = 2, PriorityFavourite = 3 };
enum BuiltinSort : std::int32_t { SortPriority = 0, SortName = 1, SortCategory = 2, SortUse = 3, SortNumber = 4 };

using PriorityMap = std::map<std::string, int, std::less<>>;

struct BuiltinRow {
    std::int32_t number = 0;
    std::string name;
    std::string category;
    std::int32_t calls = 0;
    std::string search; // lower-case
};

// "High", "Favourite", "Low"; "Normal" for any other value.
const char* priorityName(std::int32_t priority);
// "Priority", "Name", "Category", "Use in stock maps", "Builtin number";
// "Priority" for any other value.
const char* builtinSortName(std::int32_t sort);
// Normal without an entry, else the stored value within 0..3.
std::int32_t builtinPriority(const PriorityMap& map, std::string_view name);
// Normal removes the name's entry.
void setPriorityEntry(PriorityMap& map, const std::string& name, std::int32_t priority);

// "int Random(int, int)" from the builtin table; the documented prototype
// when there is one, else that.
std::string generatedPrototype(unsigned number);
std::string builtinPrototype(unsigned number);

// "Used in 3 of the 40 stock map scripts (7 calls), e.g. A, B." or "Not used
// by any stock map."
std::string stockUsageText(const qor::script::BuiltinDoc& doc, bool examples);

// Byte by byte after ASCII lower-casing; a prefix first.
bool caselessLess(std::string_view a, std::string_view b);

// The 211 rows, built on first use.
const std::vector<BuiltinRow>& builtinRows();

// The numbers of the rows to show: favourites only and containing the
// (lower-case) search text when asked, in the stable order of the sort.
std::vector<std::int32_t> filterBuiltins(const std::vector<BuiltinRow>& rows, const PriorityMap& priorities,
                                         std::int32_t sort, bool favouritesOnly, std::string_view search);

// Text cut to at most `limit` bytes, the cut moved back off a UTF-8
// character's continuation bytes.
std::string cutAtCharacter(std::string_view text, std::size_t limit);

} // namespace qorsdl::editor

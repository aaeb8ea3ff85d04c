#pragma once
// Applies a parsed thing patch to a working copy of the thing database: new
// types made as copies of their LIKE types and appended, changed lines and
// image references of existing types, each line checked first.

#include "qor/content/problem_list.h"
#include "qor/content/thing_patch_format.h"
#include "qor/things/things_fwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

// Types the database may hold: a type's number must fit the stock game's
// 16-bit fields.
inline constexpr std::size_t kMaxThingTypes = 32766;
// The most a "thing.bin" text line can hold.
inline constexpr std::size_t kMaxThingLine = 255;

struct ThingPatchResult {
    std::vector<std::string> added;   // names of the types added, in order
    std::vector<std::string> changed; // one label per line applied to an existing type
    ProblemList problems;             // any keeps the copy from being installed
    ProblemList warnings;             // keys the stock game does not read
};

// Applies the blocks to `db` (a copy the caller installs only without
// problems). Throws only when memory runs out.
void applyThingPatch(ThingPatchResult& result, things::ThingDb& db, const std::vector<ThingPatchBlock>& blocks);
// Applies one line to a type; false when it was refused (one problem added).
bool applyThingLine(things::ThingType& type, ThingPatchLine line, bool isNewType, ThingPatchResult& result);
// The type's value for the key as patch text: an image's index or name for
// MENUICON and PRETTYIMAGE, else the value of its last line with the key.
std::optional<std::string> imageKeyValue(const things::ThingType& type, std::string_view key);
// Whether the line's key part equals the key, letter case ignored.
bool lineKeyEquals(std::string_view line, std::string_view key);

} // namespace qor::content

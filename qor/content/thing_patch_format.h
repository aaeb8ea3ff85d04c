#pragma once
// "thing.patch": a content pack's changes to object types and its new types,
// as blocks of key lines. A block changes the type named on its first line,
// or adds one ("NEW <name> LIKE <type>"); its lines are "KEY = value" or
// "-KEY"; "END" closes it. Reading never stops at bad text: every problem
// becomes a text and reading goes on.

#include "qor/content/problem_list.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

struct ThingPatchLine {
    std::string key;   // as written, trimmed
    std::string value; // after the first '=', trimmed
    bool hasValue = false;
    bool remove = false; // the line began with '-'

    bool operator==(const ThingPatchLine&) const = default;
};

struct ThingPatchBlock {
    std::string name; // the type changed, or the new type's name
    std::vector<ThingPatchLine> lines;
    std::string like; // empty for a block that changes a type

    bool isNew() const { return !like.empty(); }
    bool operator==(const ThingPatchBlock&) const = default;
};

inline constexpr std::size_t kMaxNewTypeName = 63;

// The blocks in file order; problems (when given) added in file order.
std::vector<ThingPatchBlock> parseThingPatch(const std::uint8_t* data, std::size_t size, ProblemList* problems);
// Nothing without blocks; otherwise the header, then each block.
std::string writeThingPatch(const std::vector<ThingPatchBlock>& blocks, std::string_view header);
// Why the name cannot name a new type; empty when it can.
std::string checkNewTypeName(std::string_view name);

} // namespace qor::content

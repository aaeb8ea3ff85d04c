#pragma once
// Completion of names in map-script source: where the cursor stands in a
// builtin argument that names something, which entries of that kind's list
// fit what has been typed, and the text a chosen name replaces the range with.
// The scan knows comments, string literals, names and brackets only.

#include "script/name_references.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

struct ArgReference {
    std::int32_t builtin = 0;
    std::uint64_t argument = 0;
    RefKind kind = 0;
    bool inLiteral = false;
    std::uint64_t start = 0; // the range a chosen name replaces
    std::uint64_t end = 0;
    bool closed = false;
    std::string typed; // the literal's bytes up to the cursor
};

// `offerBare` also gives a result at the empty start of such an argument.
std::optional<ArgReference> referenceAt(std::string_view source, std::uint64_t cursor, bool offerBare);

// Positions in `list`: names that begin with `typed`, then names that contain
// it, then (typed longer than one byte) details that contain it. A name with
// a zero byte, which no literal can hold, is never among them.
std::vector<std::size_t> completionMatches(const ValueSet& list, std::string_view typed, std::size_t limit);

// The bytes of a string literal that holds `name`: a double quote and a
// backslash escaped, control bytes as \x and two hex digits.
std::string literalText(std::string_view name);

// What replaces the reference's range: the name as literal text, with the
// quotes the place needs.
std::string completionText(const ArgReference& reference, std::string_view name);

} // namespace qor::script

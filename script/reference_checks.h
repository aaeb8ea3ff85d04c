#pragma once
// Whether a string literal passed to a builtin argument that names something
// names something that exists, and if not, one sentence for the script's
// writer with up to three close names. The compiler turns each into a warning.

#include "script/name_references.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

// None when there is nothing to say: the argument names no kind, no list of
// its kind is available, or the name is in it.
std::optional<std::string> checkReference(const NameLists& lists, unsigned builtinIndex, std::size_t argumentPosition,
                                          std::string_view name);

// Up to `limit` names of `list` close to `name`, best first.
std::vector<std::string> suggestNames(const ValueSet& list, std::string_view name, std::size_t limit);

// The optimal string alignment distance, with A-Z equal to a-z.
std::size_t editDistance(std::string_view a, std::string_view b);

} // namespace qor::script

#pragma once

// The name checks as the tests call them: one name checked alone with no
// bound on the search, the close names of a list, and the plain distance.

#include "script/reference_checks.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

// What a compile's checks say of one name, with no bound on the search.
inline std::optional<std::string> checkReference(const NameLists& lists, unsigned builtinIndex,
                                                 std::size_t argumentPosition, std::string_view name) {
    ReferenceChecks checks(lists, std::numeric_limits<std::uint64_t>::max());
    return checks.check(builtinIndex, argumentPosition, name);
}

// Up to `limit` names of `list` close to `name`, best first.
inline std::vector<std::string> suggestNames(const ValueSet& list, std::string_view name, std::size_t limit) {
    return closeNames(list, name, limit);
}

// The optimal string alignment distance, with A-Z equal to a-z.
inline std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> rows;
    std::uint64_t cells = 0;
    return boundedDistance(a, b, std::max(a.size(), b.size()), rows, cells);
}

} // namespace qor::script

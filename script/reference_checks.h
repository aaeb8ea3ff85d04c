#pragma once
// Whether a string literal passed to a builtin argument that names something
// names something that exists, and if not, one sentence for the script's
// writer with up to three close names. The compiler turns each into a warning.

#include "script/name_references.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::script {

// The optimal string alignment distance of a and b, with A-Z equal to a-z,
// when it is at most `limit`, else limit + 1. `rows` is room the caller
// keeps between calls; `cells` counts the distance table's cells computed.
std::size_t boundedDistance(std::string_view a, std::string_view b, std::size_t limit, std::vector<std::size_t>& rows,
                            std::uint64_t& cells);

// Up to `limit` names of `list` close to `name`, best first. With `spent`,
// the search adds its work there and gives no names once it passes `budget`.
std::vector<std::string> closeNames(const ValueSet& list, std::string_view name, std::size_t limit,
                                    std::uint64_t* spent = nullptr, std::uint64_t budget = 0);

// The checks of one compile. A name asked again gets the answer it had, and
// the search for close names is bounded by the work it does: the distance
// table's cells it computes and the entries it looks at (their bytes
// compared). Once a compile has spent `workBudget` of that, further unknown
// names get their sentence without suggestions. So a script of many
// thousand unknown names compiles in a bounded time, whatever its lists
// hold and however long and alike their names are.
class ReferenceChecks {
public:
    // About a fifth of a second of one core.
    static constexpr std::uint64_t defaultWorkBudget = 100'000'000;

    explicit ReferenceChecks(const NameLists& lists, std::uint64_t workBudget = defaultWorkBudget)
        : lists_(lists), budget_(workBudget) {}
    // None when there is nothing to say: the argument names no kind, no list
    // of its kind is available, or the name is in it; else the sentence.
    std::optional<std::string> check(unsigned builtinIndex, std::size_t argumentPosition, std::string_view name);
    // The work spent so far.
    std::uint64_t work() const { return spent_; }

private:
    const NameLists& lists_;
    std::uint64_t budget_;
    std::uint64_t spent_ = 0;
    std::unordered_map<std::string, std::optional<std::string>> answers_;
};

} // namespace qor::script

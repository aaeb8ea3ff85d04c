#pragma once
// What the installed packs change in a way other games must match: the
// object types they add. Each side of a game numbers its types by position,
// so two games meet only when both added exactly the same types.

#include "qor/things/things_fwd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::content {

struct PacksInUse {
    std::int32_t addedTypeCount = 0;    // types beyond the stock count
    std::uint64_t digest = 0;           // of the added types; 0 when none (never 0 otherwise)
    std::vector<std::string> packNames; // packs whose applied thing patch added types, in pack order
    std::vector<std::pair<std::string, std::string>> addedTypes; // (new type, the stock type it derives from)

    bool operator==(const PacksInUse&) const = default;
};

// A copy of the process's record, taken under the packs' mutex.
PacksInUse packsInUse();

// 64-bit FNV-1a over the types from `first` on (their names, lines, draw
// data and image references) and `first` itself; 0 when there are none,
// 1 where the hash would be 0.
std::uint64_t addedTypesDigest(const things::ThingDb& db, std::size_t first);

} // namespace qor::content

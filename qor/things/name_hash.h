#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qor::things {

// Transparent string hash, so that maps keyed by std::string can be searched
// with a string_view without building a string.
// Deliberately not noexcept: the standard library then keeps each key's hash
// code in its node, as it does for std::hash<std::string>, so that a lookup
// walking a bucket compares stored codes instead of hashing every key it
// passes again.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

} // namespace qor::things

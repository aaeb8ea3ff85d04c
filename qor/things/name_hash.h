#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qor::things {

// Transparent string hash, so that maps keyed by std::string can be searched
// with a string_view without building a string.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};

} // namespace qor::things

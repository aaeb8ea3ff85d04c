#pragma once
// A rewrite of a file's bytes between reading and parsing. Table loaders take
// one so that content packs can patch the stock tables without the loaders
// knowing about packs; an empty patch leaves the bytes as they were read.

#include <cstdint>
#include <functional>
#include <vector>

namespace qor {

using BytePatch = std::function<void(std::vector<std::uint8_t>&)>;

} // namespace qor

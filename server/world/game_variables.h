#pragma once

// A named variable of a solo game: what the campaign's scripts remember
// from map to map, kept in the character file's game progress.

#include <cstdint>
#include <string>

namespace qor::server {

struct GameVariable {
    std::string name;
    std::uint32_t kind = 0;
    std::uint32_t value = 0;

    bool operator==(const GameVariable&) const = default;
};

} // namespace qor::server

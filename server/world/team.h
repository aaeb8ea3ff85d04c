#pragma once

// One of the world's sixteen team slots. The rules that fill and empty them
// belong to the game host; the world only keeps them for the map.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::server {

struct Team {
    static constexpr std::size_t kMaxName = 20;

    bool active = false;
    std::u16string name;
    std::vector<std::uint32_t> members; // newest first
    std::int32_t score = 0;
    std::uint8_t colour = 0;
    std::uint8_t id = 0;
    std::uint32_t word = 0; // sent in the team message, never set by the rules
    std::uint8_t defaultName = 0;
    std::uint32_t flagId = 0;
    std::uint32_t crownId = 0;

    void setName(std::size_t length, const char16_t* characters, std::uint8_t isDefault) {
        name.assign(characters, std::min(length, kMaxName));
        defaultName = isDefault;
    }
};

using TeamSlots = std::array<Team, 16>;

} // namespace qor::server

#pragma once

// A player's journal: named entries that quests and scripts add and remove,
// mirrored to the player's client.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::server {

// MSG_JOURNAL_MSG: operation 1 added, 2 removed; the name zero-padded to 64.
std::vector<std::uint8_t> journalMessage(std::uint8_t operation, std::string_view name, std::uint16_t kind);

} // namespace qor::server

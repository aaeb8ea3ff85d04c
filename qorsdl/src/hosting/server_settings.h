#pragma once

#include "qor/config/config.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a hosted game's server settings read from the stock settings file.
namespace qorsdl {

// Longest server name a hosted game announces.
inline constexpr std::size_t kServerNameLength = 15;
inline constexpr std::uint32_t kMostPlayers = 32;

// The decimal reading of a setting: leading white space and a sign, then
// digits up to the first other character; 0 without digits.
long long settingNumber(std::string_view text);

// The key's value as integers, item by item up to each comma (an item
// without digits gives 0; a comma at the end adds none). Empty when the key
// is absent or its value empty.
std::vector<int> settingList(const qor::config::Config& stock, std::string_view key);

// A switch: present, not empty and its number, kept in 32 bits, not 0.
bool settingSwitch(const std::optional<std::string>& value);

// The player limit a "MaxPlayers" value gives: above 0, at most 32; none for
// an absent, empty or non-positive value (the limit stays as it was).
std::optional<std::uint32_t> maxPlayersSetting(const std::optional<std::string>& value);

// The five slots of a per-mode limit list: the first five values, each
// clamped to 0..`most`, into the slots 0, 1, 2, 4, 3 in that order.
std::array<int, 5> limitSlots(const std::vector<int>& values, int most);

} // namespace qorsdl

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qor::map::xfer {

// The enchantments a creature can start with, in the game's numbering; saved
// creature records name them.
inline constexpr std::size_t enchantmentCount = 32;
extern const std::array<std::string_view, enchantmentCount> enchantmentNames;

} // namespace qor::map::xfer

namespace qor::server {

inline constexpr std::uint32_t noEnchantment = 0xFFFFFFFFu;

// The number of the enchantment with exactly this name (letter case counts),
// or noEnchantment.
std::uint32_t enchantmentIndex(const char* name, std::size_t length);
inline std::uint32_t enchantmentIndex(std::string_view name) {
    return enchantmentIndex(name.data(), name.size());
}

// The spell id behind an enchantment bit (its low five bits are used), 0 for
// the enchantments no spell gives.
std::uint32_t enchantmentSpell(std::uint32_t bit) noexcept;

} // namespace qor::server

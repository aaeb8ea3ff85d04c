#pragma once

// The spell whose sounds an enchantment uses.

#include <cstdint>

namespace qor::server {

// The spell id of an enchantment bit (taken modulo 32); 0 for none.
std::uint32_t enchantmentSpell(std::uint32_t bit) noexcept;

} // namespace qor::server

#pragma once

// The names of the campaign's classes as the co-op game and its screens
// show them.

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::coop {

// 0 "Warrior", 1 "Wizard", anything else "Conjurer".
std::string_view className(std::uint8_t playerClass);
// "Coop " and the class's name.
std::string gameTitle(std::uint8_t playerClass);

} // namespace qor::coop

#pragma once

// The Tide data's names and texts by number, as the Tide screens read them:
// a number past a table is answered by that table's fallback, so a number
// from a host's message never indexes past it. (Thin readers of the Tide
// data; the director's own name lookups replace them once they are built.)

#include "modes/tide_data/tide_data.h"

#include <cstdint>
#include <string_view>

namespace qorsdl {

// The last weapon's for a number past the weapons.
std::string_view tideWeaponName(std::uint8_t weapon);
std::string_view tideWeaponText(std::uint8_t weapon);
qor::server::TideData::Icon tideWeaponIcon(std::uint8_t weapon);
// "?" and the empty text for a number past the passives.
std::string_view tidePassiveName(std::uint8_t passive);
std::string_view tidePassiveText(std::uint8_t passive);
// The first difficulty's name and the last one's about line past the table.
std::string_view tideDifficultyName(std::uint8_t difficulty);
std::string_view tideDifficultyAbout(std::uint8_t difficulty);

} // namespace qorsdl

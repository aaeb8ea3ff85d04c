#pragma once

// The Tide's names and texts by number, for its client screens and its
// console: a number from a message or a command never indexes past a table.
// The views point into the Tide data, which lives for the program's life.

#include "modes/tide_data/tide_data.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qor::server {

// A row's place (from 0) in the data's weapons and passives.
using TideWeapon = std::uint8_t;
using TidePassive = std::uint8_t;

// A weapon past the table reads as the last one.
std::string_view tideWeaponName(TideWeapon weapon);
std::string_view tideWeaponText(TideWeapon weapon);
const TideData::Icon& tideWeaponIcon(TideWeapon weapon);
// A passive past the table is "?" with the empty text.
std::string_view tidePassiveName(TidePassive passive);
std::string_view tidePassiveText(TidePassive passive);
// Past the table: the first difficulty's name, the last one's about line.
std::string_view tideDifficultyName(int difficulty);
std::string_view tideDifficultyAbout(int difficulty);
std::size_t tidePickupCount();

} // namespace qor::server

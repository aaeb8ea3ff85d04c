#pragma once

// The bots' chat lines by kind (0 after a kill, 1 after a death, 2 while
// waiting for the game) and the pick that avoids the lines said last.

#include <array>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <string_view>

namespace qor::bot {

extern const std::array<std::string_view, 93> killLines;
extern const std::array<std::string_view, 92> deathLines;
extern const std::array<std::string_view, 61> waitingLines;

// The texts said last, at most 20.
using LineHistory = std::deque<std::string>;

// A line of the kind (any kind but 0 and 1 is a waiting line) not among the
// history's when 20 draws find one, with its first "{name}" replaced.
std::string pickLine(std::uint8_t kind, LineHistory& history, std::string_view name, std::mt19937& random);

} // namespace qor::bot

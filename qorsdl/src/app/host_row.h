#pragma once

// A game's row of the game list, asked of its host directly: what a join by
// address lacks when the host's refusal needs the row's words.

#include "qor/lobby/game_finder.h"

#include <chrono>
#include <optional>
#include <string>

namespace qorsdl {

// Pings the host at "host:port" with the game list's two requests and waits
// up to `wait` for its answers; none when it gave no game information.
std::optional<qor::lobby::FoundGame> askHostRow(const std::string& address, std::chrono::milliseconds wait);

} // namespace qorsdl

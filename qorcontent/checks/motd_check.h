#pragma once
// The message of the day the host sends to each player who joins.

#include "qorcontent/checks/text_check.h"

#include <string_view>

namespace videotools::content {

// How it is sent and its size; a zero byte ends it early on the players'
// side.
TextCheck checkMessageOfTheDay(std::string_view text);

} // namespace videotools::content

#pragma once

#include "bot/game_search.h"

#include <memory>
#include <string>

namespace qorsdl {

// The bots' check of their host through the program's game finder: a server
// list of that one host, no lobby, no broadcast.
std::unique_ptr<qor::bot::GameSearch> finderSearch(const std::string& server);

} // namespace qorsdl

#pragma once

// The Vadov host set-up: the lobby written, quest rules, the class rule,
// and the director's five host hooks installed in the host's options.

#include "modes/delve/delve_director.h"
#include "server/host/game_host.h"

#include <filesystem>
#include <functional>

namespace qor::server {

// Removes an earlier game's maps, writes the lobby (its failure leaves the
// options as they were) and fills the options; the lobby map's path.
std::filesystem::path setUpDelveHost(DelveDirector& director, GameHost::Options& options, bool conjurersOnly,
                                     std::function<void(const DelveDirector&)> report);
// The chat, mode-message, player and id-carry hooks.
void hookDelveHost(DelveDirector& director, GameHost::Options& options);

} // namespace qor::server

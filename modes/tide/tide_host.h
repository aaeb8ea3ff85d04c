#pragma once

// The Tide host set-up: the run's old maps removed, the lobby written, the
// game made a one-map quest on the arena and named, and the director's four
// host hooks installed in the host's options.

#include "modes/tide/tide_director.h"
#include "server/host/game_host.h"

#include <filesystem>
#include <functional>

namespace qor::server {

// The director must outlive the host made from the options. A lobby that
// cannot be written leaves the options as they were and throws; the lobby
// map's path otherwise. The callback (may be empty) hears of each arena
// generated for a map change.
std::filesystem::path setUpTideHost(TideDirector& director, GameHost::Options& options,
                                    std::function<void(const TideDirector&)> arenaGenerated);

} // namespace qor::server

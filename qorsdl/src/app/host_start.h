#pragma once

// Hosting from the command line: a game on the in-process host that the
// front end joins over the loopback address, or, dedicated, one that only
// hosts.

#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/host/host_settings.h"

#include <SDL3/SDL.h>

#include <string>

namespace qorsdl {

class App;
struct LiveGame;

// The host's settings from the command line's, with the update rate and,
// for a network game, the player limit, message of the day, map cycle, item
// respawn, camper alarm and map vote of the settings files. A solo game answers on a
// free port of 127.0.0.1 only. A private test's game is named "Private test"
// and has neither message of the day, map cycle nor map vote.
HostSettings commandLineHost(const HostingOptions& given, bool loopback, bool privateTest,
                             const HostSettings& fromFiles);

// Starts the host of the command line and, unless dedicated, joins it. A
// host that can't start, or starts but can't be joined (it is finished
// again), ends the start: std::runtime_error with the text to show.
SDL_AppResult startHosting(App& app, const LaunchOptions& options);

// The game of app.game.localHost, just made: the taken port's notice, the port
// mapping (only for a network game), and, unless dedicated, the join of the
// program's own player. A join that can't start finishes the host again
// (app.game.session and app.game.localHost empty). The join address.
std::string joinOwnGame(App& app, bool network);

// The dedicated program's start: SDL's events only, the tables, the host.
SDL_AppResult startDedicated(App& app, const LaunchOptions& options);

// A dedicated frame: the housekeeping and a 10 ms wait.
SDL_AppResult dedicatedFrame(LiveGame& game);

} // namespace qorsdl

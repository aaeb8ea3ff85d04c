#pragma once

// Hosting from the command line: a game on the in-process host that the
// front end joins over the loopback address, or, dedicated, one that only
// hosts.

#include "qorsdl/src/app/launch_options.h"

#include <SDL3/SDL.h>

namespace qorsdl {

class App;

// The host's settings from the command line's: a solo game plays War01a
// unless a map is named and answers on a free port of 127.0.0.1 only.
HostSettings commandLineHost(const HostSettings& given, bool loopback);

// Starts the host and, unless dedicated, joins it. A host that starts but
// can't be joined is finished again.
SDL_AppResult startHosting(App& app, const LaunchOptions& options);

// The dedicated program's start: SDL's events only, the tables, the host.
SDL_AppResult startDedicated(App& app, const LaunchOptions& options);

// Once a frame: the housekeeping of the hosts, the one that runs and those
// that linger until their players have left.
void pollHosting(App& app);

// A dedicated frame: the housekeeping and a 10 ms wait.
SDL_AppResult dedicatedFrame(App& app);

} // namespace qorsdl

#pragma once

// `--host-edit MAP` and `--host-edit-mod ID`: the edit session the command
// line's host runs beside its game.

#include "qorsdl/src/app/launch_options.h"
#include "server/edit_session/director.h"

#include <optional>
#include <string>

namespace qorsdl {

class App;

// The session's configuration on the map the command line names; a stock
// map is edited as a copy under a suggested name (made once), which `map`
// becomes. The mod is the mods folder's sub-folder of that id, when the id
// is a mod's; otherwise the session carries none.
qor::server::EditSessionDirector::Config commandLineEditSession(const App& app, const LaunchOptions& options,
                                                                std::string& map);

} // namespace qorsdl

#pragma once

// The server side of a mod: a mode run by the mod's Luau scripts.

#include "modes/mods/package.h"
#include "modes/registry/mode_entry.h"
#include "modes/server/server_mode.h"

#include <memory>

namespace qor::modes::script {

// The mode the host runs for a mod. Throws std::runtime_error while the
// scripted modes are not in this build.
std::unique_ptr<ServerMode> makeScriptedMode(std::shared_ptr<ModPackage> package, const ServerContext& context);

} // namespace qor::modes::script

#pragma once
// Restart: a new script takes the place of the running one and starts over as
// at map start (GLOBAL, MapInitialize, MapEntry), while the world, its objects
// and their object variables stay as they are. Pending timers and waiting
// handler calls are dropped. Runs while the world isn't stepping.

#include "script/program.h"
#include "script/reload_report.h"
#include "script/script_world.h"

namespace qor::script {

// Refused (ok clear, one problem line, the world untouched) when no script
// runs or the new script is damaged.
ReloadReport restartScripts(ScriptWorld& world, Program program);

} // namespace qor::script

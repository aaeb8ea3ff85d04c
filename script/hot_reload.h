#pragma once
// Hot reload: a recompiled script takes the place of the running one without
// starting over. Globals, function locals, object variables, string values,
// pending timers and creature dialogs are carried by name where they still
// fit; what doesn't fit starts afresh, is dropped or is cancelled, each with a
// report line. No map event runs; only the initialisers of fresh globals do.
// Runs while the world isn't stepping.

#include "script/debug_info.h"
#include "script/program.h"
#include "script/reload_report.h"
#include "script/script_world.h"

namespace qor::script {

// `oldInfo` describes the running program, `newInfo` the new one. Refused
// (ok clear, one problem line, the world untouched) when no script runs,
// either description doesn't match its program, or the new script is damaged.
ReloadReport hotReloadScripts(ScriptWorld& world, Program program, const DebugInfo& oldInfo, const DebugInfo& newInfo);

} // namespace qor::script

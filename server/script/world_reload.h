#pragma once
// The recompiled map script swapped into a running world: a hot reload that
// keeps what still fits, or a restart that runs the map's start again. Both
// act on the world's running map script and are refused, the world left as
// it is, when none runs. Call them while the world isn't stepping.

#include "script/debug_info.h"
#include "script/program.h"
#include "script/reload_report.h"

namespace qor::server {

class World;

qor::script::ReloadReport hotReloadScripts(World& world, qor::script::Program program,
                                           const qor::script::DebugInfo& oldInfo,
                                           const qor::script::DebugInfo& newInfo);
qor::script::ReloadReport restartScripts(World& world, qor::script::Program program);

} // namespace qor::server

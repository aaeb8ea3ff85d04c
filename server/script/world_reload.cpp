#include "server/script/world_reload.h"

#include "script/hot_reload.h"
#include "script/script_restart.h"
#include "server/script/world_script.h"
#include "server/world/world.h"

#include <utility>

namespace qor::server {
namespace {

WorldScript* runningScript(World& world) {
    return dynamic_cast<WorldScript*>(world.mapScript);
}

qor::script::ReloadReport refused() {
    qor::script::ReloadReport report;
    report.add(1, "no map script is running", 0);
    return report;
}

} // namespace

qor::script::ReloadReport hotReloadScripts(World& world, qor::script::Program program,
                                           const qor::script::DebugInfo& oldInfo,
                                           const qor::script::DebugInfo& newInfo) {
    WorldScript* script = runningScript(world);
    if (!script)
        return refused();
    return qor::script::hotReloadScripts(*script, std::move(program), oldInfo, newInfo);
}

qor::script::ReloadReport restartScripts(World& world, qor::script::Program program) {
    WorldScript* script = runningScript(world);
    if (!script)
        return refused();
    return qor::script::restartScripts(*script, std::move(program));
}

} // namespace qor::server

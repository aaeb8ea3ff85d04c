#include "script/script_restart.h"

#include "script/script_host.h"
#include "script/script_rebind.h"

namespace qor::script {

ReloadReport restartScripts(ScriptWorld& world, Program program) {
    ReloadReport report;
    ScriptHost* host = world.scriptHost();
    if (host == nullptr) {
        report.add(1, "no map script is running", 0);
        return report;
    }
    if (std::optional<std::string> problem = verifyProgram(program)) {
        report.add(1, "the new script is damaged and was not put in place: " + *problem, 0);
        return report;
    }
    Program old = std::move(world.program());
    world.program() = std::move(program);
    host->vm.reset(world.program(), *host);
    host->refused = false;
    report.ok = true;
    report.timersCancelled = static_cast<std::int32_t>(host->timers.size());
    host->timers.clear();
    host->handlerQueue.clear();
    remapDialogs(world, old, world.program(), report);
    checkHandlers(world, world.program(), report);
    refreshScriptObjectSection(world, report);
    host->start();
    host->callEvent("MapInitialize");
    host->callEvent("MapEntry");
    report.add(0,
               "scripts restarted: GLOBAL, MapInitialize and MapEntry ran again; " +
                   std::to_string(report.timersCancelled) + " timers cleared",
               0);
    return report;
}

} // namespace qor::script

#include "script/reload_report.h"

namespace qor::script {

std::string reloadSummary(const ReloadReport& r) {
    if (!r.ok)
        return "not reloaded";
    auto n = [](std::int32_t v) { return std::to_string(v); };
    std::string s = "globals " + n(r.globalsKept) + " kept, " + n(r.globalsNew) + " new (" + n(r.globalsInitialised) +
                    " initialised), " + n(r.globalsDropped) + " dropped; locals " + n(r.localsKept) + " kept";
    if (r.localsReset != 0)
        s += ", " + n(r.localsReset) + " reset";
    s += "; timers " + n(r.timersRemapped) + " remapped";
    if (r.timersCancelled != 0)
        s += ", " + n(r.timersCancelled) + " cancelled";
    if (r.dialogsRemapped != 0 || r.dialogsCleared != 0)
        s += "; dialogs " + n(r.dialogsRemapped) + " remapped, " + n(r.dialogsCleared) + " cleared";
    if (r.objectVariablesKept != 0 || r.objectVariablesNew != 0 || r.objectVariablesReset != 0 ||
        r.objectVariablesDropped != 0) {
        s += "; object variables " + n(r.objectVariablesKept) + " kept, " + n(r.objectVariablesNew) + " new";
        if (r.objectVariablesReset != 0)
            s += ", " + n(r.objectVariablesReset) + " reset";
        if (r.objectVariablesDropped != 0)
            s += ", " + n(r.objectVariablesDropped) + " dropped";
        s += " (on " + n(r.objectsWithVariables) + " objects)";
    }
    s += "; " + n(r.stringValuesRemapped) + " string values remapped";
    if (r.handlersMissing != 0)
        s += "; " + n(r.handlersMissing) + " handlers name missing functions";
    return s;
}

} // namespace qor::script

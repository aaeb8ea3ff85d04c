#include "script/script_world.h"

#include "script/script_host.h"

#include "script/vm.h"

namespace qor::script {

std::optional<int> ScriptWorld::modeBuiltin(ScriptHost&, unsigned, Vm&) {
    return std::nullopt;
}

std::optional<int> ScriptWorld::modeHandler(ScriptHost&, std::string_view, std::uint32_t, std::uint32_t) {
    return std::nullopt;
}

int ScriptWorld::gameBuiltin(ScriptHost& host, unsigned id, Vm& vm) {
    return host.gameBuiltin(id, vm);
}

} // namespace qor::script

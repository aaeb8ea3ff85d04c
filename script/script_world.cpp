#include "script/script_world.h"

#include "qor/script/builtin_table.h"
#include "script/vm.h"

namespace qor::script {

std::optional<int> ScriptWorld::modeBuiltin(ScriptHost&, unsigned, Vm&) {
    return std::nullopt;
}

std::optional<int> ScriptWorld::modeHandler(ScriptHost&, std::string_view, std::uint32_t, std::uint32_t) {
    return std::nullopt;
}

int ScriptWorld::gameBuiltin(ScriptHost&, unsigned id, Vm& vm) {
    StackEffect effect = builtinStackEffect(id);
    for (unsigned i = 0; i < effect.arguments; ++i)
        vm.pop();
    if (effect.results != 0)
        vm.push(0);
    return 0;
}

} // namespace qor::script

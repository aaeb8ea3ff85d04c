#include "script/builtin_world.h"

#include "qor/script/builtin_table.h"
#include "script/vm.h"

namespace qor::script {

namespace {

int takeArgumentsGiveZero(unsigned id, Vm& vm) {
    StackEffect effect = builtinStackEffect(id);
    for (unsigned i = 0; i < effect.arguments; ++i)
        vm.pop();
    if (effect.results != 0)
        vm.push(0);
    return 0;
}

} // namespace

int BuiltinWorld::worldBuiltin(ScriptHost&, unsigned id, Vm& vm) {
    return takeArgumentsGiveZero(id, vm);
}

int BuiltinWorld::clientBuiltin(ScriptHost&, unsigned id, Vm& vm) {
    return takeArgumentsGiveZero(id, vm);
}

} // namespace qor::script

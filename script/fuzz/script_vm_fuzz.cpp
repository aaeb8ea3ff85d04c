// Reads arbitrary bytes as a compiled script and runs what the script host
// accepts: every function in turn under a cut budget, with builtins that call
// back into the script, then a save and a restore of its state. Nothing may
// crash, hang or escape as an exception.

#include "script/object_file.h"
#include "script/script_host.h"
#include "script/tests/fake_world.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::script::test::FakeWorld world;
    try {
        world.currentProgram = qor::script::readProgram(data, size);
    } catch (const std::runtime_error&) {
        return 0;
    }
    world.host = std::make_unique<qor::script::ScriptHost>(world, world.currentProgram, 1u);
    qor::script::ScriptHost& host = *world.host;
    qor::script::ScriptHandler handler = world.handler("MapEntry");
    // Builtin 200 calls the function named by the top word; 201 sets a
    // handler off; 9 adds a timer; 38 stops the calling function.
    world.onBuiltin = [&](qor::script::ScriptHost& h, unsigned id, qor::script::Vm& vm) {
        switch (id) {
            case 200:
                h.callFunction(static_cast<std::uint32_t>(vm.pop()), vm.caller, vm.trigger);
                return 0;
            case 201:
                h.runHandler(handler, 0, static_cast<std::uint32_t>(vm.pop()));
                return 0;
            case 9: {
                std::uint32_t function = static_cast<std::uint32_t>(vm.pop());
                std::uint32_t delay = static_cast<std::uint32_t>(vm.pop()) % 4;
                vm.push(static_cast<std::int32_t>(h.addTimer(delay, function, 0)));
                return 0;
            }
            case 38:
                return 1;
            default:
                return world.ScriptWorld::gameBuiltin(h, id, vm);
        }
    };
    host.start();
    std::size_t count = std::min<std::size_t>(world.currentProgram.functions.size(), 64);
    for (std::size_t f = 0; f < count; ++f) {
        host.vm.frameInstructions = qor::script::kFrameBudget - 50000;
        host.vm.trigger = 3;
        host.setObjectVariable(static_cast<int>(f), 1);
        host.callFunction(static_cast<std::uint32_t>(f), 1, 2);
        host.runHandler(handler, 0, 0);
    }
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        host.now = frame;
        host.vm.frameInstructions = qor::script::kFrameBudget - 50000;
        host.runTimers(frame);
    }
    // A restore adds the saved timers to those pending, and more than 32,000
    // together is refused: restore into a host whose timers are gone.
    qor::script::ScriptState state = host.saveState(4);
    host.timers.clear();
    if (!host.loadState(state, 10))
        __builtin_trap();
    return 0;
}

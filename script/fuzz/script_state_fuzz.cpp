// Reads arbitrary bytes as the script part of a save: byte 0 the version, byte
// 1 whether it holds data, the rest the state. A state that doesn't load must
// leave the globals and timers as they were; one that loads must save and load
// again.

#include "script/script_host.h"
#include "script/tests/fake_world.h"
#include "script/tests/script_fixtures.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    qor::script::test::FakeWorld world;
    qor::script::ScriptHost& host = world.load(qor::script::test::makeProgram({"a"}, 2, 6));
    host.start();
    host.addTimer(3, 2, 7);
    qor::script::ScriptState state;
    state.version = data[0];
    state.hasData = data[1];
    state.bytes.assign(data + 2, data + size);
    std::vector<std::int32_t> globals(host.vm.globals().begin(), host.vm.globals().end());
    if (!host.loadState(state, 1000)) {
        if (!std::equal(globals.begin(), globals.end(), host.vm.globals().begin()) || host.timers.size() != 1)
            __builtin_trap();
        return 0;
    }
    host.resolveTimerObjects();
    qor::script::ScriptState again = host.saveState(1000);
    if (!host.loadState(again, 2000))
        __builtin_trap();
    return 0;
}

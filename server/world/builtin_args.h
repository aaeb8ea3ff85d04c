#pragma once

// The arguments of a world builtin, popped off the script machine's stack
// last first: whole numbers, floats (the word's bits), strings of the
// machine's pool and objects by script handle (-1 the caller, -2 the
// trigger). An unknown handle names no object.

#include "script/vm.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <bit>
#include <cstdint>
#include <string>

namespace qor::server {

struct BuiltinArgs {
    World& world;
    qor::script::Vm& vm;

    std::int32_t popInt() { return vm.pop(); }
    float popFloat() { return std::bit_cast<float>(vm.pop()); }
    const std::string& popString() { return vm.string(static_cast<std::uint32_t>(vm.pop())); }
    ServerObject* popObject() { return object(vm.pop()); }
    void push(std::int32_t word) { vm.push(word); }

    ServerObject* object(std::int32_t handle) const {
        ServerObject* o = handle == -1   ? world.objectById(vm.caller)
                          : handle == -2 ? world.objectById(vm.trigger)
                          : handle == 0  ? nullptr
                                         : world.objectByScriptId(static_cast<std::uint32_t>(handle));
        return o != nullptr && o->deleted == 0 && !o->destroyed() ? o : nullptr;
    }
};

} // namespace qor::server

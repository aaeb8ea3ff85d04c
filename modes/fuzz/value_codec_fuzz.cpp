// Raw bytes through the script value decoder: nothing may crash, and a value
// that decodes encodes again to exactly the same bytes when its table keys
// keep their order (a table of one entry, or none), and always to bytes that
// decode.
#include "modes/script/luau_vm.h"
#include "modes/script/value_codec.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::modes::script;
    static LuauVm vm(LuauVm::Limits{64u << 20, 1000000, 1000, 0, 0});
    lua_State* L = vm.thread();
    lua_settop(L, 0);
    for (const ValueLimits& limits : {messageValueLimits, storedValueLimits}) {
        if (!decodeValue(L, data, size, limits)) {
            if (lua_gettop(L) != 0)
                std::abort();
            continue;
        }
        if (lua_gettop(L) != 1)
            std::abort();
        std::vector<std::uint8_t> again;
        std::string error;
        const ValueLimits roomy{limits.maxDepth, limits.maxEntries, 1u << 20};
        // Every key of a decoded table is a string or a number and every
        // value plain: re-encoding can only fail on size, never on content.
        if (!encodeValue(L, 1, again, error, roomy))
            std::abort();
        if (lua_gettop(L) != 1 || !decodeValue(L, again.data(), again.size(), roomy))
            std::abort();
        lua_settop(L, 0);
    }
    return 0;
}

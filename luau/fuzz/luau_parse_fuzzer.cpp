// Fuzzes the lexer, the parser and the lowering: no crash, no hang, bounded
// memory; and whatever compiles must be accepted by the VM's own parser
// unless it trips one of the VM's size limits.
#include "luau/compile.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isVmLimit(const std::string& message) {
    for (const char* limit : {"too many", "too complex", "too long", "has more than", "overflow", "not enough memory"})
        if (message.find(limit) != std::string::npos)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lua_State* L = luaL_newstate();
    qor::luau::CompileOptions options;
    options.limits.maxSourceBytes = 64 * 1024;
    options.limits.maxTokens = 20000;
    std::string_view source(reinterpret_cast<const char*>(data), size);
    auto result = qor::luau::compile(source, options);
    if (!result.ok()) {
        if (result.error->message.empty())
            std::abort();
        return 0;
    }
    int status = luaL_loadbuffer(L, result.chunk.data(), result.chunk.size(), "=fuzz");
    if (status != 0) {
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        if (!isVmLimit(message)) {
            std::fprintf(stderr, "lowered code does not load: %s\n--- lowered:\n%s\n", message.c_str(),
                         result.chunk.c_str());
            std::abort();
        }
    }
    lua_settop(L, 0);
    return 0;
}

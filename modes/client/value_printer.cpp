#include "modes/client/value_printer.h"

#include "luau/runtime.h"
#include "modes/script/luau_vm.h"
#include "modes/script/value_codec.h"

#include <lua.hpp>

#include <cstdio>
#include <exception>
#include <memory>

namespace qor::modes::script {

namespace {

constexpr std::size_t kMaxText = 300;
constexpr std::size_t kMaxString = 80;
constexpr int kMaxDepth = 4;

struct PrintJob {
    std::span<const std::uint8_t> bytes;
    std::string text;
    bool decoded = false;
};

// Decodes and prints inside the VM's protected call, so that running out of
// its memory is an error and not the end of the program.
int printJob(lua_State* L) {
    auto* job = static_cast<PrintJob*>(lua_touserdata(L, 1));
    if (!decodeValue(L, job->bytes.data(), job->bytes.size(), messageValueLimits))
        return 0;
    job->decoded = true;
    describeValue(L, -1, job->text, 0);
    return 0;
}

} // namespace

void describeValue(lua_State* L, int idx, std::string& text, int depth) {
    if (text.size() > kMaxText)
        return;
    if (idx < 0 && idx > LUA_REGISTRYINDEX)
        idx = lua_gettop(L) + idx + 1;
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
            text += "nil";
            return;
        case LUA_TBOOLEAN:
            text += lua_toboolean(L, idx) ? "true" : "false";
            return;
        case LUA_TNUMBER: {
            char number[40];
            std::snprintf(number, sizeof number, "%.14g", lua_tonumber(L, idx));
            text += number;
            return;
        }
        case LUA_TSTRING: {
            std::size_t size = 0;
            const char* s = lua_tolstring(L, idx, &size);
            text += '"';
            text.append(s, std::min(size, kMaxString));
            text += size > kMaxString ? "...\"" : "\"";
            return;
        }
        case LUA_TTABLE: {
            if (depth >= kMaxDepth) {
                text += "{...}";
                return;
            }
            luau::pushTableContents(L, idx);
            const int table = lua_gettop(L);
            text += "{ ";
            bool any = false;
            lua_pushnil(L);
            while (lua_next(L, table) != 0) {
                if (any)
                    text += ", ";
                any = true;
                if (lua_type(L, -2) == LUA_TSTRING) {
                    // A key is cut as a string value is: a long one would
                    // carry the text past its bound in one step.
                    std::size_t size = 0;
                    const char* key = lua_tolstring(L, -2, &size);
                    text.append(key, std::min(size, kMaxString));
                    text += size > kMaxString ? "... = " : " = ";
                } else {
                    text += '[';
                    describeValue(L, -2, text, depth + 1);
                    text += "] = ";
                }
                describeValue(L, -1, text, depth + 1);
                lua_pop(L, 1);
                if (text.size() > kMaxText) {
                    lua_pop(L, 1);
                    break;
                }
            }
            lua_pop(L, 1);
            text += any ? " }" : "}";
            return;
        }
        default:
            text += luaL_typename(L, idx);
            return;
    }
}

std::string describeBytes(std::span<const std::uint8_t> bytes) {
    thread_local std::unique_ptr<LuauVm> vm;
    try {
        if (!vm)
            vm = std::make_unique<LuauVm>(LuauVm::Limits{4194304, 1000000, 100, 0, 0});
        lua_State* L = vm->thread();
        lua_settop(L, 0);
        PrintJob job{bytes, {}, false};
        lua_pushcfunction(L, printJob);
        lua_pushlightuserdata(L, &job);
        std::string error;
        const bool ran = vm->call(1, 0, error);
        lua_settop(L, 0);
        return ran && job.decoded ? job.text : "(not a value)";
    } catch (const std::exception&) {
        if (vm)
            lua_settop(vm->thread(), 0);
        return "(not a value)";
    }
}

} // namespace qor::modes::script

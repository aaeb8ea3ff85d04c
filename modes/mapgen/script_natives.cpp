// "gen.script" and "gen.scriptfn": the map script's recording methods as
// Luau values, thin over MapScript and ScriptFn.
#include "modes/mapgen/map_natives.h"
#include "modes/mapgen/natives.h"

#include "luau/runtime.h"

namespace qor::mapgen {

namespace {

struct ScriptSlot {
    MapScript* script;
};

struct FnSlot {
    ScriptFn* fn;
    MapScript* script;
};

MapScript& checkScript(lua_State* L) {
    return *static_cast<ScriptSlot*>(luaL_checkudata(L, 1, kScriptType))->script;
}

// Runs the recording in the native failure channel, counting what the
// script grew by against the memory guard.
template <class F>
void recording(lua_State* L, MapScript& script, F&& work) {
    const std::uint64_t before = script.grownBytes();
    const std::exception_ptr failure = tryNative(std::forward<F>(work));
    modes::script::GenVm::holdNativeBytes(L, static_cast<std::int64_t>(script.grownBytes() - before));
    raiseIf(L, failure);
}

std::int32_t intArg(lua_State* L, int idx) {
    return static_cast<std::int32_t>(checkInt(L, idx));
}

std::int32_t optIntArg(lua_State* L, int idx) {
    return lua_isnoneornil(L, idx) ? 0 : intArg(L, idx);
}

int scriptGlobal(lua_State* L) {
    MapScript& s = checkScript(L);
    const std::string name = stringArg(L, 2);
    std::int32_t number = 0;
    recording(L, s, [&] { number = s.global(name); });
    lua_pushinteger(L, number);
    return 1;
}

int scriptSetGlobalAtLoad(lua_State* L) {
    MapScript& s = checkScript(L);
    const std::int32_t g = intArg(L, 2), v = intArg(L, 3);
    recording(L, s, [&] { s.setGlobalAtLoad(g, v); });
    return 0;
}

void pushFn(lua_State* L, ScriptFn& fn, MapScript& script) {
    auto* slot = static_cast<FnSlot*>(lua_newuserdata(L, sizeof(FnSlot)));
    slot->fn = &fn;
    slot->script = &script;
    luaL_getmetatable(L, kScriptFnType);
    lua_setmetatable(L, -2);
}

int scriptFn(lua_State* L) {
    MapScript& s = checkScript(L);
    const std::string name = stringArg(L, 2);
    const auto arguments = static_cast<std::uint32_t>(optIntArg(L, 3));
    const auto locals = static_cast<std::uint32_t>(optIntArg(L, 4));
    ScriptFn* fn = nullptr;
    recording(L, s, [&] { fn = &s.fn(name, arguments, locals); });
    pushFn(L, *fn, s);
    return 1;
}

int scriptHas(lua_State* L) {
    MapScript& s = checkScript(L);
    lua_pushboolean(L, s.has(stringArg(L, 2)) ? 1 : 0);
    return 1;
}

// A "gen.scriptfn" method: its arguments read by read(L) into the call of
// append(fn, arguments), then the function value itself returned.
template <class Read, class Append>
int fnMethod(lua_State* L, Read&& read, Append&& append) {
    FnSlot& slot = *static_cast<FnSlot*>(luaL_checkudata(L, 1, kScriptFnType));
    auto args = read(L);
    recording(L, *slot.script, [&] { append(*slot.fn, args); });
    lua_settop(L, 1);
    return 1;
}

int noArgs(lua_State*) {
    return 0;
}

#define QOR_FN_STRING(method)                                                                                         \
    int fn_##method(lua_State* L) {                                                                                   \
        return fnMethod(                                                                                              \
            L, [](lua_State* S) { return stringArg(S, 2); }, [](ScriptFn& f, const std::string& a) { f.method(a); }); \
    }
#define QOR_FN_INT(method)                                                                                   \
    int fn_##method(lua_State* L) {                                                                          \
        return fnMethod(                                                                                     \
            L, [](lua_State* S) { return intArg(S, 2); }, [](ScriptFn& f, std::int32_t a) { f.method(a); }); \
    }

QOR_FN_STRING(pushString)
QOR_FN_STRING(pushFunction)
QOR_FN_STRING(object)
QOR_FN_STRING(call)
QOR_FN_STRING(callScript)
QOR_FN_STRING(label)
QOR_FN_STRING(jumpIf)
QOR_FN_INT(pushInt)
QOR_FN_INT(loadGlobal)
QOR_FN_INT(storeGlobal)
QOR_FN_INT(loadLocal)

#undef QOR_FN_STRING
#undef QOR_FN_INT

int fn_setGlobal(lua_State* L) {
    return fnMethod(
        L, [](lua_State* S) { return std::make_pair(intArg(S, 2), intArg(S, 3)); },
        [](ScriptFn& f, std::pair<std::int32_t, std::int32_t> a) { f.setGlobal(a.first, a.second); });
}

int fn_endStore(lua_State* L) {
    return fnMethod(L, noArgs, [](ScriptFn& f, int) { f.endStore(); });
}

int fn_op(lua_State* L) {
    return fnMethod(
        L,
        [](lua_State* S) {
            const std::string name = stringArg(S, 2);
            const std::int64_t op = opcodeNumber(name);
            if (op < 0)
                luau::luaL_error(S, "script: no op %s", name.c_str());
            return static_cast<std::uint32_t>(op);
        },
        [](ScriptFn& f, std::uint32_t op) { f.emit(op); });
}

} // namespace

const luaL_Reg kScriptMethods[] = {{"global", scriptGlobal},
                                   {"setGlobalAtLoad", scriptSetGlobalAtLoad},
                                   {"fn", scriptFn},
                                   {"has", scriptHas},
                                   {nullptr, nullptr}};

const luaL_Reg kScriptFnMethods[] = {{"pushInt", fn_pushInt},
                                     {"pushString", fn_pushString},
                                     {"pushFunction", fn_pushFunction},
                                     {"object", fn_object},
                                     {"call", fn_call},
                                     {"callScript", fn_callScript},
                                     {"op", fn_op},
                                     {"loadGlobal", fn_loadGlobal},
                                     {"setGlobal", fn_setGlobal},
                                     {"storeGlobal", fn_storeGlobal},
                                     {"endStore", fn_endStore},
                                     {"loadLocal", fn_loadLocal},
                                     {"label", fn_label},
                                     {"jumpIf", fn_jumpIf},
                                     {nullptr, nullptr}};

void pushScript(lua_State* L, MapScript& script) {
    auto* slot = static_cast<ScriptSlot*>(lua_newuserdata(L, sizeof(ScriptSlot)));
    slot->script = &script;
    luaL_getmetatable(L, kScriptType);
    lua_setmetatable(L, -2);
}

} // namespace qor::mapgen

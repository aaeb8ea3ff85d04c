// qor.store (see store_natives.h).
#include "modes/server/store_natives.h"

#include "modes/script/value_codec.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"
#include "modes/store/mod_store.h"
#include "modes/store/store_keys.h"

#include "luau/runtime.h"

#include <lua.hpp>

#include <atomic>

namespace qor::modes::script {

namespace {

constexpr std::size_t kListMax = 1000;

std::atomic<std::uint64_t> ownerTokens{1};

// The store's work for a native: its files and the lock its writer shares
// are waits of the mode's own call.
template <class Work>
auto storeWork(lua_State* L, Work&& work) {
    LuauVm::Wait wait(L);
    return work(storeOf(L));
}

std::string checkKeyArg(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    std::string key(text, size);
    const std::string problem = keyProblem(key);
    if (!problem.empty())
        ::luaL_argerror(L, 1, problem.c_str());
    return key;
}

int storeGet(lua_State* L) {
    const std::string key = checkKeyArg(L);
    const ModStore::ReadResult read = storeWork(L, [&](ModStore& store) { return store.read(key); });
    if (read.status == ModStore::ReadResult::Absent) {
        lua_pushnil(L);
        return 1;
    }
    if (read.status == ModStore::ReadResult::Present &&
        decodeValue(L, read.value.data(), read.value.size(), storedValueLimits))
        return 1;
    if (read.status == ModStore::ReadResult::Present)
        reportScriptError(L, "store: " + key + ": its value can't be read");
    lua_pushnil(L);
    lua_pushliteral(L, "damaged");
    return 2;
}

int storePut(lua_State* L) {
    refuseWorldChange(L, "store.put");
    const std::string key = checkKeyArg(L);
    luaL_checkany(L, 2);
    const auto refuse = [L](const std::string& reason) {
        lua_pushboolean(L, 0);
        lua_pushlstring(L, reason.data(), reason.size());
        return 2;
    };
    if (lua_isnil(L, 2))
        return refuse("nil isn't a value to keep (qor.store.remove takes a key away)");
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!encodeValue(L, 2, bytes, error, storedValueLimits))
        return refuse(error);
    const std::string answer = storeWork(L, [&](ModStore& store) { return store.put(key, bytes); });
    if (!answer.empty())
        return refuse(answer);
    lua_pushboolean(L, 1);
    return 1;
}

int storeRemove(lua_State* L) {
    refuseWorldChange(L, "store.remove");
    storeOf(L);
    const std::string key = checkKeyArg(L);
    lua_pushboolean(L, storeWork(L, [&](ModStore& store) { return store.remove(key); }));
    return 1;
}

int storeList(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_optlstring(L, 1, "", &size);
    const std::string prefix(text, size);
    const std::vector<std::string> keys = storeWork(L, [&](ModStore& store) { return store.list(prefix, kListMax); });
    lua_createtable(L, static_cast<int>(keys.size()), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        lua_pushlstring(L, keys[i].data(), keys[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int storeLock(lua_State* L) {
    const std::string key = checkKeyArg(L);
    ModStore& store = storeOf(L);
    lua_pushboolean(L, store.lock(key, toolboxMode(L).services.ownerToken));
    return 1;
}

int storeUnlock(lua_State* L) {
    const std::string key = checkKeyArg(L);
    ModStore& store = storeOf(L);
    store.unlock(key, toolboxMode(L).services.ownerToken);
    return 0;
}

int storeKeyOf(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const std::optional<std::string> part = keyPartOf(std::string_view(text, size));
    if (!part)
        ::luaL_argerror(L, 1, "too long for a key's part (64 letters made)");
    lua_pushlstring(L, part->data(), part->size());
    return 1;
}

struct Native {
    const char* name;
    lua_CFunction function;
};
constexpr Native kStoreNatives[] = {{"get", storeGet},    {"put", storePut},   {"remove", storeRemove},
                                    {"list", storeList},  {"lock", storeLock}, {"unlock", storeUnlock},
                                    {"keyOf", storeKeyOf}};

} // namespace

std::uint64_t nextOwnerToken() {
    return ownerTokens.fetch_add(1);
}

void makeStoreTable(lua_State* L) {
    lua_createtable(L, 0, 7);
    for (const Native& native : kStoreNatives) {
        luau::lua_pushcclosurek(L, native.function, native.name, 0);
        lua_setfield(L, -2, native.name);
    }
    luau::lua_setreadonly(L, -1, 1);
}

ModStore& storeOf(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    ScriptServices& services = mode.services;
    if (!services.store) {
        if (mode.context.storeFolder.empty())
            luau::luaL_error(L, "this host keeps no store");
        services.store = ModStore::open(mode.context.storeFolder, mode.package->manifest.id);
    }
    for (const std::string& problem : services.store->takeProblems())
        mode.scriptError(problem);
    return *services.store;
}

} // namespace qor::modes::script

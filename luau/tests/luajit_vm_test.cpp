// The VM under the Luau runtime: a state with the program's own allocator and
// an instruction budget enforced through a count hook.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <string>

namespace {

struct AllocStats {
    std::size_t live = 0;
    std::size_t calls = 0;
};

void* countingAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* stats = static_cast<AllocStats*>(ud);
    ++stats->calls;
    if (ptr)
        stats->live -= osize;
    if (nsize == 0) {
        std::free(ptr);
        return nullptr;
    }
    void* p = std::realloc(ptr, nsize);
    if (p)
        stats->live += nsize;
    else if (ptr)
        stats->live += osize;
    return p;
}

void budgetHook(lua_State* L, lua_Debug*) {
    luaL_error(L, "instruction budget exhausted");
}

TEST(LuaJitVm, CustomAllocatorAndCountHookStopARunawayLoop) {
    AllocStats stats;
    lua_State* L = lua_newstate(countingAlloc, &stats);
    ASSERT_NE(L, nullptr) << "lua_newstate refused a custom allocator";
    luaL_openlibs(L);
    // Hooks do not fire inside compiled traces: budgets need the interpreter.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    EXPECT_GT(stats.calls, 0u);
    EXPECT_GT(stats.live, 0u);

    ASSERT_EQ(luaL_dostring(L, "x = 0; for i = 1, 10 do x = x + i end"), 0);
    lua_getglobal(L, "x");
    EXPECT_EQ(lua_tointeger(L, -1), 55);
    lua_pop(L, 1);

    lua_sethook(L, budgetHook, LUA_MASKCOUNT, 10000);
    int rc = luaL_dostring(L, "local n = 0 while true do n = n + 1 end");
    EXPECT_NE(rc, 0);
    std::string message = lua_tostring(L, -1);
    EXPECT_NE(message.find("instruction budget exhausted"), std::string::npos) << message;
    lua_close(L);
    EXPECT_EQ(stats.live, 0u);
}

// The order in which pairs walks string keys, in a fresh state.
std::string pairsOrder() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const char* script =
        "local t = {} for i = 1, 64 do t['key' .. i] = i end "
        "local order = {} for k in pairs(t) do order[#order + 1] = k end "
        "return table.concat(order, ',')";
    std::string order = luaL_dostring(L, script) == 0 ? lua_tostring(L, -1) : "error";
    lua_close(L);
    return order;
}

TEST(LuaJitVm, BuildHasAFixedHashSeedLuaFivePointTwoMetamethodsAndNoFfi) {
    // A per-state random seed would give each state its own order.
    std::string first = pairsOrder();
    EXPECT_NE(first, "error");
    EXPECT_EQ(pairsOrder(), first);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const char* script =
        "local t = setmetatable({}, {__len = function() return 7 end, "
        "__pairs = function() return function(_, k) if not k then return 1, 2 end end, nil, nil end}) "
        "local n = 0 for k, v in pairs(t) do n = n + k + v end "
        "return #t .. ',' .. n .. ',' .. tostring(package.preload.ffi)";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "7,3,nil");
    lua_close(L);
}

TEST(LuaJitVm, StringFormatWithoutAHookRefusesAnyValueFormats) {
    // Only the runtime's states set a string.format hook; a plain state
    // formats as LuaJIT always did, "%*" included.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "return select(2, pcall(string.format, '<%*>', 1))"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("'%*' to 'format'"), std::string::npos) << lua_tostring(L, -1);
    lua_pop(L, 1);
    ASSERT_EQ(luaL_dostring(L,
                            "local t = setmetatable({}, {__tostring = function() return 'T' end}) "
                            "return string.format('%s|%%*|%d', t, 4)"),
              0);
    EXPECT_STREQ(lua_tostring(L, -1), "T|%*|4");
    lua_close(L);
}

} // namespace

namespace {

// Luau never runs __gc: a proxy's metatable may get one, and it stays unrun
// through collections and the state's close.
TEST(LuaJitVm, ProxiesAreNeverFinalized) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const char* source =
        "ran = 0\n"
        "local p = newproxy(true)\n"
        "getmetatable(p).__gc = function() ran = ran + 1 end\n"
        "p = nil\n"
        "collectgarbage() collectgarbage()\n"
        "ran_after_collect = ran\n"
        "keep = newproxy(true)\n"
        "getmetatable(keep).__gc = function() error('finalized at close') end\n";
    ASSERT_EQ(luaL_dostring(L, source), 0) << lua_tostring(L, -1);
    lua_getglobal(L, "ran_after_collect");
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    lua_close(L);
}

// The collector shrinks the string table only when the memory for the smaller
// one is there; without it, the collection still completes.
struct Blockable {
    bool blocked = false;
};

void* blockableAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    if (nsize == 0) {
        std::free(ptr);
        return nullptr;
    }
    if (static_cast<Blockable*>(ud)->blocked && (ptr == nullptr || nsize > osize))
        return nullptr;
    return std::realloc(ptr, nsize);
}

int collect(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

TEST(LuaJitVm, CollectingWithoutMemoryKeepsTheStringTable) {
    Blockable block;
    lua_State* L = lua_newstate(blockableAlloc, &block);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    // Many strings grow the table; once they are garbage, a collection
    // shrinks it.
    ASSERT_EQ(luaL_dostring(L, "local t = {} for i = 1, 100000 do t[i] = 'str' .. i end t = nil"), 0);
    lua_pushcfunction(L, collect);
    block.blocked = true;
    int status = lua_pcall(L, 0, 0, 0);
    block.blocked = false;
    EXPECT_EQ(status, 0) << (lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
    ASSERT_EQ(luaL_dostring(L, "return #('x' .. 1)"), 0);
    lua_close(L);
}

} // namespace

// A handler that catches an error of its own and then fails runs again on
// top of itself: the nesting stops at a bound with "error in error handling"
// instead of growing the machine stack until the process dies.
TEST(LuaJitVm, AHandlerThatKeepsFailingEndsInErrorInErrorHandling) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const char* source =
        "local runs = 0\n"
        "local function handler(e)\n"
        "  runs = runs + 1\n"
        "  pcall(error, 'caught')\n"
        "  error('again')\n"
        "end\n"
        "local ok, msg = xpcall(function() error('first') end, handler)\n"
        "result_ok, result_msg, result_runs = ok, msg, runs\n";
    ASSERT_EQ(luaL_dostring(L, source), 0) << lua_tostring(L, -1);
    lua_getglobal(L, "result_ok");
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_getglobal(L, "result_msg");
    EXPECT_STREQ(lua_tostring(L, -1), "error in error handling");
    lua_getglobal(L, "result_runs");
    EXPECT_GT(lua_tonumber(L, -1), 100);
    EXPECT_LT(lua_tonumber(L, -1), 300);
    lua_close(L);
}

// A sandboxed Luau state for the runtime's tests: runs Luau source and gives
// its first result as text.
#pragma once

#include "luau/runtime.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

void* plainAlloc(void*, void* ptr, std::size_t, std::size_t nsize) {
    if (nsize == 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, nsize);
}

// A sandboxed state with a sandbox thread, as the script VM makes them.
class Runtime {
public:
    Runtime() {
        L_ = qor::luau::lua_newstate(plainAlloc, nullptr);
        qor::luau::luaL_openlibs(L_);
    }
    ~Runtime() { qor::luau::lua_close(L_); }
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    lua_State* state() const { return L_; }

    void sandbox() {
        qor::luau::luaL_sandbox(L_);
        thread_ = lua_newthread(L_);
        qor::luau::lua_ref(L_, -1);
        lua_pop(L_, 1);
        qor::luau::luaL_sandboxthread(thread_);
    }

    // Runs Luau source; the first result as text, or "error: " and the message.
    std::string run(const std::string& source) {
        lua_State* T = thread_ ? thread_ : L_;
        std::size_t size = 0;
        char* chunk = qor::luau::luau_compile(source.data(), source.size(), nullptr, &size);
        int status = qor::luau::luau_load(T, "=t", chunk, size, 0);
        std::free(chunk);
        if (status == 0) {
            qor::luau::resetProtectedDepth(T); // as a host does before each call
            status = lua_pcall(T, 0, 1, 0);
        }
        std::string text = lua_isstring(T, -1) ? lua_tostring(T, -1) : luaL_typename(T, -1);
        lua_pop(T, 1);
        return status == 0 ? text : "error: " + text;
    }

private:
    lua_State* L_ = nullptr;
    lua_State* thread_ = nullptr;
};

using Cases = std::initializer_list<std::pair<const char*, const char*>>;

void expectAll(Runtime& rt, Cases cases) {
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(rt.run(source), expected) << source;
}

} // namespace

// Running fixture generator modules through GenVm::run.
#pragma once

#include "modes/mapgen/gen_vm.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qor::mapgen::testing {

using Sources = std::map<std::string, std::string, std::less<>>;

inline std::shared_ptr<const modes::script::GenModules> modules(const Sources& sources) {
    std::string error;
    auto made = modes::script::makeGenModules(sources, "fixture", error);
    if (!made)
        throw std::runtime_error(error);
    return made;
}

// The function's one result as text ("nil", "true", numbers with 17
// digits), or "throws <type>: <what>".
inline std::string call(modes::script::GenVm& vm, const std::string& module, const std::string& function) {
    std::string out;
    try {
        vm.run(module, function, nullptr, 1, [&](lua_State* L) {
            if (lua_type(L, -1) == LUA_TNUMBER) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.17g", lua_tonumber(L, -1));
                out = buf;
            } else if (lua_type(L, -1) == LUA_TSTRING) {
                out = lua_tostring(L, -1);
            } else if (lua_type(L, -1) == LUA_TBOOLEAN) {
                out = lua_toboolean(L, -1) ? "true" : "false";
            } else {
                out = luaL_typename(L, -1);
            }
        });
    } catch (const modes::script::GenerationFailed& e) {
        return std::string("throws GenerationFailed: ") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("throws out_of_range: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("throws: ") + e.what();
    }
    return out;
}

// One module "t" of the source, its function f called in a fresh VM.
inline std::string runOne(const std::string& source, modes::script::GenVm::Limits limits = {}) {
    auto vm = modes::script::GenVm::create(modules({{"t", source}}), limits);
    return call(*vm, "t", "f");
}

struct Case {
    const char* body;
    const char* expected; // whole text, or after "~" a part of it
};

// Each body as the function f of a module that sees util and a helper
// c(x, y) for keys; its result compared.
inline void runCases(const std::vector<Case>& cases, modes::script::GenVm::Limits limits = {}) {
    for (const Case& c : cases) {
        const std::string source = std::string(
                                       "local util = require('util')\nlocal c = util.cell\n"
                                       "local M = {}\nfunction M.f()\n") +
                                   c.body + "\nend\nreturn M\n";
        const std::string got = runOne(source, limits);
        if (c.expected[0] == '~')
            EXPECT_NE(got.find(c.expected + 1), std::string::npos) << c.body << "\n got: " << got;
        else
            EXPECT_EQ(got, c.expected) << c.body;
    }
}

} // namespace qor::mapgen::testing

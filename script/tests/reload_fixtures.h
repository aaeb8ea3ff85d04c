#pragma once
// Builds a program and the debug information that describes it from one
// description, so reload tests can change a script the way an edit would.

#include "script/debug_info.h"
#include "script/program.h"
#include "script/tests/script_fixtures.h"

#include <string>
#include <utility>
#include <vector>

namespace qor::script::test {

struct Var {
    std::string name;
    std::uint8_t type = 1;
    std::uint32_t size = 1;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

struct Fn {
    std::string name;
    std::vector<Var> symbols;
    std::vector<std::uint32_t> code = {72};
};

struct Script {
    std::vector<std::string> strings;
    std::vector<Var> globals; // after self, other, true and false
    std::vector<Var> objectVars;
    std::vector<Fn> functions;
    std::vector<std::uint32_t> globalCode = {72};
    std::vector<GlobalInit> inits;

    std::pair<Program, DebugInfo> build() const {
        Program p;
        DebugInfo info;
        p.strings = strings;
        auto describe = [](const Var& v, std::uint32_t symbol) {
            return VariableDebugInfo{v.name, v.type, symbol, v.size, v.line, v.column};
        };
        std::vector<std::uint32_t> objectSizes{0};
        for (const Var& v : objectVars) {
            info.objectVars.push_back(describe(v, static_cast<std::uint32_t>(objectSizes.size())));
            objectSizes.push_back(v.size);
        }
        std::vector<std::uint32_t> globalSizes;
        for (const char* name : {"self", "other", "true", "false"}) {
            info.globals.push_back(describe({name}, static_cast<std::uint32_t>(globalSizes.size())));
            globalSizes.push_back(1);
        }
        for (const Var& v : globals) {
            info.globals.push_back(describe(v, static_cast<std::uint32_t>(globalSizes.size())));
            globalSizes.push_back(v.size);
        }
        p.functions.push_back(makeFunction("GLOBAL", objectSizes, {72}));
        p.functions.push_back(makeFunction("GLOBAL", globalSizes, globalCode));
        for (const Fn& f : functions) {
            FunctionDebugInfo fi;
            fi.name = f.name;
            fi.index = static_cast<std::uint32_t>(p.functions.size());
            std::vector<std::uint32_t> sizes;
            for (const Var& v : f.symbols) {
                fi.symbols.push_back(describe(v, static_cast<std::uint32_t>(sizes.size())));
                sizes.push_back(v.size);
            }
            info.functions.push_back(fi);
            p.functions.push_back(makeFunction(f.name, sizes, f.code));
        }
        info.globalInits = inits;
        p.rebuildFunctionIndex();
        return {std::move(p), std::move(info)};
    }
};

} // namespace qor::script::test

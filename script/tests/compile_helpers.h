#pragma once
// Helpers for the compiler's tests: compile with options, list a function's
// code compactly, and render the problems.

#include "script/compile.h"
#include "script/instruction_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script::test {

inline CompileOptions objectVarsAllowed() {
    CompileOptions o;
    o.allowObjectVariables = true;
    return o;
}

inline CompileOptions mapChecks() {
    CompileOptions o;
    o.checkMap = true;
    o.allowObjectVariables = true;
    return o;
}

// "LoadVarPtr 0 -2, PushInt 1, StoreInt": operands as signed numbers.
inline std::string listCode(const std::vector<std::uint32_t>& code) {
    std::string out;
    std::size_t i = 0;
    while (i < code.size()) {
        if (!out.empty())
            out += ", ";
        std::uint32_t op = code[i];
        auto name = opcodeName(op);
        out += name ? std::string(*name) : "Op" + std::to_string(op);
        std::uint32_t n = operandWords(op);
        for (std::uint32_t k = 1; k <= n && i + k < code.size(); ++k)
            out += " " + std::to_string(static_cast<std::int32_t>(code[i + k]));
        i += 1 + n;
    }
    return out;
}

// The code of the script's function named `name` ("GLOBAL" gives function 1,
// the one with the global initialisers), or "(no program)".
inline std::string codeOf(const CompileResult& r, std::string_view name) {
    if (!r.program)
        return "(no program)";
    if (name == "GLOBAL")
        return listCode(r.program->functions.at(1).code);
    for (std::size_t i = 2; i < r.program->functions.size(); ++i)
        if (r.program->functions[i].name == name)
            return listCode(r.program->functions[i].code);
    return "(no function)";
}

// "2:5 error: message" per problem, joined by "\n".
inline std::string problemsOf(const CompileResult& r) {
    std::string out;
    for (const Problem& p : r.problems) {
        if (!out.empty())
            out += "\n";
        out += std::to_string(p.pos.line) + ":" + std::to_string(p.pos.column) +
               (p.severity == Severity::Error ? " error: " : " warning: ") + p.message;
    }
    return out;
}

// What a debug information must keep to agree with its compiled script, plus
// the order of the line tables and the string positions.
inline void expectDebugInfoAgrees(const Program& p, const DebugInfo& d, std::string_view name) {
    ASSERT_GE(p.functions.size(), 2u) << name;
    ASSERT_EQ(p.functions.size(), d.functions.size() + 2) << name;
    const auto& globalSizes = p.functions[1].symbolSizes;
    ASSERT_EQ(d.globals.size(), globalSizes.size()) << name;
    for (std::size_t i = 0; i < d.globals.size(); ++i) {
        EXPECT_EQ(d.globals[i].symbol, i) << name;
        EXPECT_EQ(d.globals[i].size, globalSizes[i]) << name;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.globals[i].type, 1) << name;
        EXPECT_EQ(d.globals[i].line, 0u) << name;
    }
    const auto& objectSizes = p.functions[0].symbolSizes;
    ASSERT_EQ(d.objectVars.size() + 1, std::max<std::size_t>(objectSizes.size(), 1)) << name;
    for (std::size_t k = 0; k < d.objectVars.size(); ++k) {
        EXPECT_EQ(d.objectVars[k].symbol, k + 1) << name;
        EXPECT_EQ(d.objectVars[k].size, objectSizes[k + 1]) << name;
    }
    for (std::size_t j = 0; j < d.functions.size(); ++j) {
        const FunctionDebugInfo& f = d.functions[j];
        const ScriptFunction& c = p.functions[j + 2];
        EXPECT_EQ(f.index, j + 2) << name;
        EXPECT_EQ(f.name, c.name) << name;
        ASSERT_EQ(f.symbols.size(), c.symbolSizes.size()) << name;
        for (std::size_t k = 0; k < f.symbols.size(); ++k) {
            EXPECT_EQ(f.symbols[k].symbol, k) << name;
            EXPECT_EQ(f.symbols[k].size, c.symbolSizes[k]) << name;
        }
        for (std::size_t k = 1; k < f.lines.size(); ++k)
            EXPECT_LE(f.lines[k - 1].codeOffset, f.lines[k].codeOffset) << name;
        for (const LineEntry& line : f.lines)
            EXPECT_LT(line.codeOffset, c.code.size()) << name;
    }
    for (const StringPosition& s : d.strings)
        EXPECT_LT(s.index, p.strings.size()) << name;
    for (const GlobalInit& g : d.globalInits)
        EXPECT_LE(g.codeEnd, p.functions[1].code.size()) << name;
}

} // namespace qor::script::test

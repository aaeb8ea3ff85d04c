#pragma once
// Helpers for the compiler's tests: compile with options, list a function's
// code compactly, and render the problems.

#include "script/compile.h"
#include "script/instruction_set.h"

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

} // namespace qor::script::test

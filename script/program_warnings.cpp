// Warnings that need a whole function or the whole program: variables never
// read, entry points that return a value or reach object variables, functions
// nothing calls, and locals that keep a built string between calls (OB-201).

#include "script/compile.h"
#include "script/compiler.h"
#include "script/instruction_set.h"

#include <algorithm>
#include <map>

namespace qor::script {

bool isEntryPoint(std::string_view name) {
    for (std::string_view prefix : {"MapInitialize", "MapEntry", "MapExit", "MapShutdown", "PlayerDeath"})
        if (name.starts_with(prefix))
            return true;
    return false;
}

std::optional<std::string> Compiler::findObjectVariableUse(const std::string& start) {
    std::vector<std::string> stack{start};
    std::set<std::string, std::less<>> visited;
    while (!stack.empty()) {
        std::string f = std::move(stack.back());
        stack.pop_back();
        if (!visited.insert(f).second)
            continue;
        if (auto use = firstObjectVarUse.find(f); use != firstObjectVarUse.end())
            return f == start ? use->second : use->second + " (in " + f + ")";
        if (auto calls = callees.find(f); calls != callees.end())
            for (auto c = calls->second.rbegin(); c != calls->second.rend(); ++c)
                stack.push_back(*c);
    }
    return std::nullopt;
}

void Compiler::warnProgramWide(const CompileOptions& options) {
    for (const auto& [name, g] : globals)
        if (!g.builtin && globalsRead.count(g.index) == 0)
            addWarning(problems, g.pos, "the global " + name + " is never read");
    for (const auto& [name, v] : objectVariables)
        if (objectVarsRead.count(v.index) == 0)
            addWarning(problems, v.pos, "the object variable object." + name + " is never read");
    for (const std::string& name : functionNames) {
        const FunctionSymbol& f = functions.find(name)->second;
        if (!f.defined || !isEntryPoint(name))
            continue;
        if (f.returnType != 0)
            addWarning(problems, f.pos,
                       "the entry point " + name +
                           " returns a value: the game calls it without taking the value, which stays on the stack "
                           "and holds up every handler after it (OB-204); declare it void");
        if (std::optional<std::string> use = findObjectVariableUse(name))
            addWarning(problems, f.pos,
                       name + " uses object." + *use + ", but the game calls the entry point " + name +
                           " with no object (self): there object variables read 0 and their stores are lost, and "
                           "GAME.EXE crashes");
    }
    for (const TimerCall& call : timerCalls)
        if (std::optional<std::string> use = findObjectVariableUse(call.function))
            addWarning(problems, call.pos,
                       call.function + " uses object." + *use + ", but " + call.builtin + " calls " + call.function +
                           " with no object (self): there object variables read 0 and their stores are lost, and "
                           "GAME.EXE crashes");
    if (options.mapFunctionNames) {
        const std::vector<std::string>& mapNames = *options.mapFunctionNames;
        for (const std::string& name : functionNames) {
            const FunctionSymbol& f = functions.find(name)->second;
            if (!f.defined || referencedFunctions.count(name) != 0 || isEntryPoint(name) || name.starts_with("Test"))
                continue;
            if (std::find(mapNames.begin(), mapNames.end(), name) != mapNames.end())
                continue;
            addWarning(problems, f.pos,
                       "the function " + name + " is never called, given to a builtin or named by the map");
        }
    }
}

void Compiler::warnUnusedLocals(const FunctionScope& scope) {
    const std::size_t p = scope.symbol.parameters.size();
    for (std::size_t k = p; k < scope.debug.symbols.size(); ++k) {
        const VariableDebugInfo& v = scope.debug.symbols[k];
        if (v.name.empty() || scope.localsRead.count(static_cast<std::int32_t>(v.symbol)) != 0)
            continue;
        addWarning(problems, SourcePos{v.line, v.column},
                   "the local " + v.name + " in " + scope.name + " is never read");
    }
}

void checkBuiltStringLocals(Compiler& compiler, const FunctionScope& scope, const std::vector<std::uint32_t>& code,
                            std::size_t parameters) {
    std::map<std::uint32_t, std::size_t> bitOf; // local → bit
    for (std::uint32_t local : scope.builtStringLocals)
        if (local >= parameters)
            bitOf.emplace(local, bitOf.size());
    if (bitOf.empty())
        return;
    const std::size_t words = (bitOf.size() + 63) / 64;
    const std::size_t n = code.size();
    if (n == 0)
        return;

    // Uses of tracked locals, grouped by code index in their recorded order.
    std::map<std::uint32_t, std::vector<const StringUse*>> usesAt;
    for (const StringUse& use : scope.stringUses)
        if (use.local >= 0 && bitOf.count(static_cast<std::uint32_t>(use.local)) != 0)
            usesAt[use.codeIndex].push_back(&use);

    std::vector<std::uint64_t> in(n * words, 0);
    std::vector<char> visited(n, 0);
    std::vector<std::uint64_t> out(words);
    std::vector<std::size_t> stack{0};
    visited[0] = 1;
    while (!stack.empty()) {
        const std::size_t m = stack.back();
        stack.pop_back();
        std::copy(in.begin() + static_cast<std::ptrdiff_t>(m * words),
                  in.begin() + static_cast<std::ptrdiff_t>((m + 1) * words), out.begin());
        if (auto uses = usesAt.find(static_cast<std::uint32_t>(m)); uses != usesAt.end())
            for (const StringUse* use : uses->second)
                if (use->isWrite) {
                    std::size_t bit = bitOf[static_cast<std::uint32_t>(use->local)];
                    out[bit / 64] |= std::uint64_t{1} << (bit % 64);
                }
        const std::uint32_t o = code[m];
        std::size_t successors[2];
        std::size_t count = 0;
        if (o == opcodeWord(Opcode::Return0) || o == opcodeWord(Opcode::Return) || o >= kOpcodeCount) {
        } else if (o == opcodeWord(Opcode::Jump) || o == opcodeWord(Opcode::JumpIf) ||
                   o == opcodeWord(Opcode::JumpIfNot)) {
            if (m + 1 < n)
                successors[count++] = code[m + 1];
            if (o != opcodeWord(Opcode::Jump))
                successors[count++] = m + 2;
        } else {
            successors[count++] = m + 1 + operandWords(o);
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t s = successors[k];
            if (s >= n)
                continue;
            std::uint64_t* target = &in[s * words];
            if (!visited[s]) {
                visited[s] = 1;
                std::copy(out.begin(), out.end(), target);
                stack.push_back(s);
                continue;
            }
            bool lost = false;
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t kept = target[w] & out[w];
                if (kept != target[w])
                    lost = true;
                target[w] = kept;
            }
            if (lost)
                stack.push_back(s);
        }
    }

    std::map<std::uint32_t, const StringUse*> firstBadRead;
    for (const auto& [index, uses] : usesAt) {
        if (index >= n || !visited[index])
            continue;
        const std::uint64_t* set = &in[index * words];
        for (const StringUse* use : uses) {
            if (use->isWrite)
                continue;
            std::size_t bit = bitOf[static_cast<std::uint32_t>(use->local)];
            if ((set[bit / 64] >> (bit % 64)) & 1)
                continue;
            firstBadRead.emplace(static_cast<std::uint32_t>(use->local), use);
        }
    }
    for (const auto& [local, use] : firstBadRead) {
        const std::string& name = scope.debug.symbols[local].name;
        addWarning(compiler.problems, use->pos,
                   "the local " + name + " in " + scope.name +
                       " is given a built string and can be read before this call sets it" +
                       (scope.resumable ? " (a Wait ends the call)" : "") +
                       ": locals keep their values between calls, and the game drops a built string at the end of "
                       "the next handler and gives its id to the next string made, so " +
                       name + " then reads another string (OB-201)");
    }
}

bool usesObjectVariables(const Program& program) {
    if (program.functions.empty())
        return false;
    if (program.functions[0].symbolSizes.size() > 1)
        return true;
    for (std::size_t f = 1; f < program.functions.size(); ++f) {
        const std::vector<std::uint32_t>& code = program.functions[f].code;
        std::size_t i = 0;
        while (i < code.size()) {
            const std::uint32_t o = code[i];
            if (o >= kOpcodeCount) {
                i += 1;
                continue;
            }
            if (o <= opcodeWord(Opcode::LoadVarString)) {
                if (i + 2 < code.size() && code[i + 1] == 0 && static_cast<std::int32_t>(code[i + 2]) < 0)
                    return true;
                i += 3;
                continue;
            }
            i += 1 + operandWords(o);
        }
    }
    return false;
}

} // namespace qor::script

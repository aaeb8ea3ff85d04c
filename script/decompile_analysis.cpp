// The decompiler's first stage: the program's shape checks, its code decoded
// into instructions and jumps, then the type passes, names and order.
#include "script/decompile_internal.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::script::decompile_detail {

void Decompiler::analyseProgram() {
    const Program& p = *program;
    const auto& fns = p.functions;
    if (fns.size() < 2)
        throw Failure("a script needs its two GLOBAL functions");
    const ScriptFunction& f0 = fns[0];
    if (f0.symbolSizes.empty() || f0.symbolSizes[0] != 0 || f0.code.size() != 1 || f0.code[0] != 72 ||
        f0.resultWords != 0 || f0.argumentWords != 0 || f0.name != "GLOBAL")
        throw Failure("function 0 isn't a GLOBAL holding only the object variables' layout");
    for (std::size_t k = 1; k < f0.symbolSizes.size(); ++k)
        if (f0.symbolSizes[k] == 0)
            throw Failure("an object variable of size 0");
    usedObjectVariables.clear();
    const ScriptFunction& f1 = fns[1];
    if (f1.name != "GLOBAL" || f1.symbolSizes.size() < 4 || f1.argumentWords != 0 || f1.resultWords != 0)
        throw Failure("function 1 isn't a GLOBAL with the four language globals");
    for (std::size_t k = 0; k < 4; ++k)
        if (f1.symbolSizes[k] != 1)
            throw Failure("GLOBAL's first four symbols aren't one word each");

    const std::size_t n = fns.size();
    instructions.assign(n, {});
    instructionAt.assign(n, {});
    jumpTargets.assign(n, {});
    jumpsByTarget.assign(n, {});
    jumpsByPosition.assign(n, {});
    const std::size_t f1Symbols = f1.symbolSizes.size();
    for (std::size_t f = 0; f < n; ++f) {
        const ScriptFunction& fn = fns[f];
        const std::string& name = fn.name;
        const auto& code = fn.code;
        if (code.empty() || code.back() != 72)
            throw Failure(name + ": the code doesn't end with Return");
        auto& list = instructions[f];
        auto& at = instructionAt[f];
        std::size_t pos = 0;
        while (pos < code.size()) {
            const u32 opcode = code[pos];
            if (opcode > 73)
                throw Failure(fmt::format("{}: unknown opcode {}", name, opcode));
            const u32 nWords = operandWords(opcode);
            Instruction in;
            in.position = static_cast<u32>(pos);
            in.opcode = opcode;
            if (pos + nWords < code.size()) {
                if (nWords >= 1)
                    in.operand1 = code[pos + 1];
                if (nWords == 2)
                    in.operand2 = code[pos + 2];
            } else if (nWords > 0) {
                throw Failure(name + ": code cut short");
            }
            in.length = nWords + 1;
            at.emplace(in.position, list.size());
            list.push_back(in);
            pos += nWords + 1;
        }
        if (list.back().opcode != 72)
            throw Failure(name + ": the code doesn't end with Return");
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            const Instruction& in = list[i];
            const u32 o = in.opcode;
            if (o == op(Opcode::Return))
                throw Failure(name + ": a Return before the end");
            if (o == op(Opcode::Jump) || o == op(Opcode::JumpIf) || o == op(Opcode::JumpIfNot)) {
                if (at.count(in.operand1) == 0)
                    throw Failure(name + ": a jump into an instruction");
                jumpTargets[f].insert(in.operand1);
                if (o == op(Opcode::Jump)) {
                    jumpsByTarget[f].emplace_back(in.operand1, in.position);
                    jumpsByPosition[f].emplace_back(in.position, in.operand1);
                }
            } else if (o <= op(Opcode::LoadVarString)) {
                if (in.operand1 > 1)
                    throw Failure(name + ": a variable's global flag that isn't 0 or 1");
                const auto index = static_cast<i32>(in.operand2);
                const bool global = in.operand1 == 1;
                if (f != 1) {
                    if (index < 0 && global)
                        throw Failure(name + ": a negative global");
                    if (index < 0) {
                        const std::int64_t k = objectNumber(index);
                        if (static_cast<std::uint64_t>(k) >= f0.symbolSizes.size())
                            throw Failure(name + ": an object variable that isn't there");
                        usedObjectVariables.insert(static_cast<u32>(k));
                    } else {
                        const std::size_t count = global ? f1Symbols : fn.symbolSizes.size();
                        if (static_cast<std::size_t>(index) >= count)
                            throw Failure(name + ": a variable that isn't there");
                    }
                } else {
                    if (!global)
                        throw Failure("GLOBAL reads its own symbols as locals, or an object variable");
                    if (index < 0)
                        throw Failure(name + ": a negative global");
                    if (static_cast<std::size_t>(index) >= f1Symbols)
                        throw Failure(name + ": a variable that isn't there");
                }
            } else if (o == op(Opcode::CallScript)) {
                if (in.operand1 < 2 || in.operand1 >= n)
                    throw Failure(fmt::format("{}: a call to function {}", name, in.operand1));
            } else if (o == op(Opcode::CallBuiltin)) {
                if (in.operand1 > 210)
                    throw Failure(fmt::format("{}: no builtin {}", name, in.operand1));
            } else if (o == op(Opcode::PushString)) {
                if (in.operand1 >= p.strings.size())
                    throw Failure(fmt::format("{}: no string {}", name, in.operand1));
            }
        }
        std::sort(jumpsByTarget[f].begin(), jumpsByTarget[f].end());
        if (f >= 2) {
            for (u32 i = 0; i < fn.argumentWords; ++i)
                if (i >= fn.symbolSizes.size() || fn.symbolSizes[i] != 1)
                    throw Failure(name + ": an argument that isn't one word");
            if (name.empty() || name == "GLOBAL")
                throw Failure("a function named '" + name + "'");
        }
    }

    // The object-variable layout and the type passes.
    objectVarOneSpare = f0.symbolSizes.size() >= 3 && f0.symbolSizes[1] == 1 && usedObjectVariables.count(1) == 0;
    bool toStep3 = false;
    bool toStep4 = false;
    inferTypes(false);
    if (!objectVarOneSpare) {
        if (typeConflicts > 0)
            toStep3 = true;
        else
            rawObjectVars = f0.symbolSizes.size() >= 2;
    } else if (plainObjectIndexSeen) {
        objectVarOneSpare = false;
        inferTypes(false);
        if (typeConflicts > 0)
            toStep3 = true;
        else
            toStep4 = true;
    } else if (typeConflicts > 0) {
        toStep3 = true;
    } else {
        rawObjectVars = false;
    }
    if (toStep3) {
        if (typesConsistent)
            inferTypes(true);
        toStep4 = true;
    }
    if (toStep4)
        rawObjectVars = !objectVarOneSpare && f0.symbolSizes.size() >= 2;
    assignNames();
    orderFunctionsAndStrings();
}

} // namespace qor::script::decompile_detail

#include "script/verifier.h"

#include "qor/script/builtin_table.h"
#include "script/instruction_set.h"

#include <stdexcept>

namespace qor::script {

namespace {

// Whether a LoadVar operand names a symbol that exists. Indexes are signed;
// the object variable's number is taken in 64 bits so that -2147483648 is
// looked up rather than negated into itself.
bool variableExists(const Program& program, const ScriptFunction& running, std::uint32_t flag, std::int32_t index) {
    if (flag != 0)
        return program.functions.size() > 1 && index >= 0 &&
               static_cast<std::size_t>(index) < program.functions[1].symbolSizes.size();
    if (index >= 0)
        return static_cast<std::size_t>(index) < running.symbolSizes.size();
    std::int64_t objectVariable = -static_cast<std::int64_t>(index);
    return static_cast<std::uint64_t>(objectVariable) < program.functions[0].symbolSizes.size();
}

} // namespace

std::string problemAt(std::string_view functionName, std::size_t word, std::string_view fault) {
    std::string text(functionName);
    text += " at ";
    text += std::to_string(word);
    text += ": ";
    text += fault;
    return text;
}

std::optional<std::string> verify(const Program& program, std::size_t index) {
    if (index >= program.functions.size())
        throw std::out_of_range("verify: no function " + std::to_string(index));
    const ScriptFunction& f = program.functions[index];
    const std::vector<std::uint32_t>& code = f.code;
    const std::size_t n = code.size();
    auto fault = [&](std::size_t at, const std::string& text) { return problemAt(f.name, at, text); };

    std::size_t i = 0;
    while (i < n) {
        const std::uint32_t op = code[i];
        if (op >= kOpcodeCount)
            return fault(i, "unknown opcode " + std::to_string(op));
        const std::uint32_t operands = operandWords(op);
        if (operands != 0 && i + operands >= n)
            return fault(i, "cut short");
        switch (static_cast<Opcode>(op)) {
            case Opcode::LoadVarInt:
            case Opcode::LoadVarFloat:
            case Opcode::LoadVarPtr:
            case Opcode::LoadVarString: {
                const std::uint32_t flag = code[i + 1];
                const auto var = static_cast<std::int32_t>(code[i + 2]);
                if (!variableExists(program, f, flag, var))
                    return fault(i, "no variable " + std::to_string(var));
                break;
            }
            case Opcode::PushString:
                if (code[i + 1] >= program.strings.size())
                    return fault(i, "no string " + std::to_string(code[i + 1]));
                break;
            case Opcode::Jump:
            case Opcode::JumpIf:
            case Opcode::JumpIfNot:
                if (code[i + 1] >= n)
                    return fault(i, "a jump to " + std::to_string(code[i + 1]) + ", outside the function");
                break;
            case Opcode::CallBuiltin:
                if (code[i + 1] >= kBuiltinCount)
                    return fault(i, "no builtin " + std::to_string(code[i + 1]));
                break;
            case Opcode::CallScript:
                if (code[i + 1] >= program.functions.size())
                    return fault(i, "no function " + std::to_string(code[i + 1]));
                break;
            default:
                break;
        }
        i += 1 + operands;
    }
    return std::nullopt;
}

} // namespace qor::script

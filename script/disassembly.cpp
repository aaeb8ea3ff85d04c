#include "script/disassembly.h"

#include "script/instruction_set.h"

#include <bit>
#include <cstdio>
#include <stdexcept>

namespace qor::script {

namespace {

void appendQuoted(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string signedText(std::uint32_t word) {
    return std::to_string(static_cast<std::int32_t>(word));
}

} // namespace

std::string disassemble(const Program& program, std::size_t index) {
    if (index >= program.functions.size())
        throw std::out_of_range("disassemble: no function " + std::to_string(index));
    const std::vector<std::uint32_t>& code = program.functions[index].code;
    const std::size_t n = code.size();
    std::string out;
    char buffer[64];
    std::size_t i = 0;
    while (i < n) {
        std::snprintf(buffer, sizeof buffer, "%6zu  ", i);
        out += buffer;
        const std::uint32_t op = code[i];
        const std::uint32_t operands = operandWords(op);
        if (operands != 0 && i + operands >= n) {
            out += "(cut short)\n";
            break;
        }
        if (auto name = opcodeName(op))
            out += *name;
        else
            out += "Op" + std::to_string(op);

        switch (static_cast<Opcode>(op)) {
            case Opcode::LoadVarInt:
            case Opcode::LoadVarFloat:
            case Opcode::LoadVarPtr:
            case Opcode::LoadVarString: {
                const auto var = static_cast<std::int32_t>(code[i + 2]);
                if (code[i + 1] != 0)
                    out += " global " + std::to_string(var);
                else if (var < 0) // in 64 bits: object variable 2147483648 has no 32-bit negation
                    out += " object " + std::to_string(-static_cast<std::int64_t>(var));
                else
                    out += " local " + std::to_string(var);
                break;
            }
            case Opcode::PushFloat:
                std::snprintf(buffer, sizeof buffer, " %g", static_cast<double>(std::bit_cast<float>(code[i + 1])));
                out += buffer;
                break;
            case Opcode::PushString:
                out += ' ';
                if (code[i + 1] < program.strings.size())
                    appendQuoted(out, program.strings[code[i + 1]]);
                else
                    out += "#" + std::to_string(code[i + 1]);
                break;
            case Opcode::CallBuiltin:
                out += " " + builtinName(code[i + 1]);
                break;
            case Opcode::CallScript:
                out += ' ';
                if (code[i + 1] < program.functions.size())
                    out += program.functions[code[i + 1]].name;
                else
                    out += "#" + std::to_string(code[i + 1]);
                break;
            case Opcode::PushInt:
            case Opcode::Jump:
            case Opcode::JumpIf:
            case Opcode::JumpIfNot:
                out += " " + signedText(code[i + 1]);
                break;
            default:
                break;
        }
        out += '\n';
        i += 1 + operands;
    }
    return out;
}

} // namespace qor::script

#include "script/instruction_set.h"

#include "qor/script/builtin_table.h"

#include <array>

namespace qor::script {

namespace {

constexpr std::array<std::string_view, kOpcodeCount> kOpcodeNames = {
    "LoadVarInt",    "LoadVarFloat", "LoadVarPtr",    "LoadVarString",  "PushInt",     "PushFloat",     "PushString",
    "IntAdd",        "FloatAdd",     "IntSub",        "FloatSub",       "IntMul",      "FloatMul",      "IntDiv",
    "FloatDiv",      "IntMod",       "IntAnd",        "IntOr",          "IntXor",      "Jump",          "JumpIf",
    "JumpIfNot",     "StoreInt",     "StoreFloat",    "StoreString",    "StoreIntMul", "StoreFloatMul", "StoreIntDiv",
    "StoreFloatDiv", "StoreIntAdd",  "StoreFloatAdd", "StoreStringAdd", "StoreIntSub", "StoreFloatSub", "StoreIntMod",
    "IntEq",         "FloatEq",      "StringEq",      "IntLsh",         "IntRsh",      "IntLt",         "FloatLt",
    "StringLt",      "IntGt",        "FloatGt",       "StringGt",       "IntLte",      "FloatLte",      "StringLte",
    "IntGte",        "FloatGte",     "StringGte",     "IntNeq",         "FloatNeq",    "StringNeq",     "BoolAnd",
    "BoolOr",        "StoreIntLsh",  "StoreIntRsh",   "StoreIntAnd",    "StoreIntOr",  "StoreIntXor",   "BoolNot",
    "IntNot",        "IntNeg",       "FloatNeg",      "IndexInt",       "IndexFloat",  "IndexPtr",      "CallBuiltin",
    "CallScript",    "Return0",      "Return",        "StringAdd",
};

} // namespace

std::uint32_t operandWords(std::uint32_t opcode) noexcept {
    switch (static_cast<Opcode>(opcode)) {
        case Opcode::LoadVarInt:
        case Opcode::LoadVarFloat:
        case Opcode::LoadVarPtr:
        case Opcode::LoadVarString:
            return 2;
        case Opcode::PushInt:
        case Opcode::PushFloat:
        case Opcode::PushString:
        case Opcode::Jump:
        case Opcode::JumpIf:
        case Opcode::JumpIfNot:
        case Opcode::CallBuiltin:
        case Opcode::CallScript:
            return 1;
        default:
            return 0;
    }
}

std::optional<std::string_view> opcodeName(std::uint32_t opcode) noexcept {
    if (opcode >= kOpcodeCount)
        return std::nullopt;
    return kOpcodeNames[opcode];
}

std::string builtinName(std::uint32_t number) {
    if (number < kBuiltinCount)
        return std::string(builtinAt(number).name);
    return "Builtin" + std::to_string(number);
}

} // namespace qor::script

#pragma once
// The instructions of compiled map-script code. A function's code is a run of
// 32-bit words: an opcode word followed by 0, 1 or 2 operand words
// (operandWords). Every walker steps by 1 + operandWords(opcode) and checks the
// bound before it reads an operand; numbers from 74 up are unknown opcodes of
// one word.
//
// Operands:
//   LoadVar*      flag, index: a non-zero flag names global `index` (a symbol of
//                 function 1); flag 0 with index >= 0 names a symbol of the
//                 running function; flag 0 with index < 0 names object variable
//                 -index (symbol -index of function 0). The index is signed.
//   PushInt       the int; PushFloat the float's bits; PushString a string number.
//   Jump*         a word index into the same function's code.
//   CallBuiltin   a builtin number, 0 to 210.
//   CallScript    a function number.
//
// Argument order. CallBuiltin takes its arguments pushed first to last, so the
// last argument is on top: builtins pop their last argument first.
// CallScript takes them pushed last to first, so the first argument is on top:
// on entry the interpreter moves the top value into the callee's word 0, the
// next into word 1, and so on, and parameters are numbered in source order
// from symbol 0. The compiler, the decompiler and the interpreter all keep
// this order.
//
// A store leaves the stored value on the stack; Return0 and Return both end
// the function and cut the stack back to the caller's level, leaving the top
// value as the result when the function has one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::script {

enum class Opcode : std::uint32_t {
    LoadVarInt = 0,
    LoadVarFloat = 1,
    LoadVarPtr = 2,
    LoadVarString = 3, // loads as LoadVarInt; never emitted
    PushInt = 4,
    PushFloat = 5,
    PushString = 6,
    IntAdd = 7,
    FloatAdd = 8,
    IntSub = 9,
    FloatSub = 10,
    IntMul = 11,
    FloatMul = 12,
    IntDiv = 13,
    FloatDiv = 14,
    IntMod = 15,
    IntAnd = 16,
    IntOr = 17,
    IntXor = 18,
    Jump = 19,
    JumpIf = 20,    // jumps when the popped condition is not 0
    JumpIfNot = 21, // jumps when it is 0
    StoreInt = 22,
    StoreFloat = 23,
    StoreString = 24,
    StoreIntMul = 25,
    StoreFloatMul = 26,
    StoreIntDiv = 27,
    StoreFloatDiv = 28,
    StoreIntAdd = 29,
    StoreFloatAdd = 30,
    StoreStringAdd = 31,
    StoreIntSub = 32,
    StoreFloatSub = 33,
    StoreIntMod = 34,
    IntEq = 35,
    FloatEq = 36,
    StringEq = 37,
    IntLsh = 38,
    IntRsh = 39,
    IntLt = 40,
    FloatLt = 41,
    StringLt = 42,
    IntGt = 43,
    FloatGt = 44,
    StringGt = 45,
    IntLte = 46,
    FloatLte = 47,
    StringLte = 48,
    IntGte = 49,
    FloatGte = 50,
    StringGte = 51,
    IntNeq = 52,
    FloatNeq = 53,
    StringNeq = 54,
    BoolAnd = 55, // of two computed values; nothing is skipped
    BoolOr = 56,
    StoreIntLsh = 57,
    StoreIntRsh = 58,
    StoreIntAnd = 59,
    StoreIntOr = 60,
    StoreIntXor = 61,
    BoolNot = 62,
    IntNot = 63,
    IntNeg = 64,
    FloatNeg = 65,
    IndexInt = 66,
    IndexFloat = 67,
    IndexPtr = 68,
    CallBuiltin = 69,
    CallScript = 70,
    Return0 = 71, // a return statement
    Return = 72,  // the last word of every function
    StringAdd = 73,
};

inline constexpr std::uint32_t kOpcodeCount = 74;

constexpr std::uint32_t opcodeWord(Opcode op) {
    return static_cast<std::uint32_t>(op);
}

// 2 for the LoadVar group, 1 for the pushes, jumps and calls, else 0 (also
// for every unknown opcode).
std::uint32_t operandWords(std::uint32_t opcode) noexcept;

// The opcode's name, or none from 74 up.
std::optional<std::string_view> opcodeName(std::uint32_t opcode) noexcept;

// The name of builtin n, or "Builtin" and the number above 210.
std::string builtinName(std::uint32_t number);

} // namespace qor::script

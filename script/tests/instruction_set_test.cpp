#include "script/instruction_set.h"

#include "qor/script/builtin_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qor::script {
namespace {

TEST(InstructionSet, OperandWordsByOpcode) {
    for (std::uint32_t op = 0; op < 80; ++op) {
        std::uint32_t expected = 0;
        if (op <= 3)
            expected = 2;
        if ((op >= 4 && op <= 6) || (op >= 19 && op <= 21) || op == 69 || op == 70)
            expected = 1;
        EXPECT_EQ(operandWords(op), expected) << op;
    }
    EXPECT_EQ(operandWords(100), 0u);
    EXPECT_EQ(operandWords(4294967295u), 0u);
    EXPECT_EQ(operandWords(opcodeWord(Opcode::CallScript)), 1u);
}

TEST(InstructionSet, OpcodeNamesMatchTheEnumeration) {
    EXPECT_EQ(opcodeName(opcodeWord(Opcode::LoadVarInt)), "LoadVarInt");
    EXPECT_EQ(opcodeName(opcodeWord(Opcode::StoreStringAdd)), "StoreStringAdd");
    EXPECT_EQ(opcodeName(opcodeWord(Opcode::IntEq)), "IntEq");
    EXPECT_EQ(opcodeName(opcodeWord(Opcode::StoreIntLsh)), "StoreIntLsh");
    EXPECT_EQ(opcodeName(opcodeWord(Opcode::IndexPtr)), "IndexPtr");
    EXPECT_EQ(opcodeName(opcodeWord(Opcode::Return0)), "Return0");
    EXPECT_EQ(opcodeName(73), "StringAdd");
    EXPECT_EQ(opcodeName(74), std::nullopt);
    EXPECT_EQ(opcodeName(4294967295u), std::nullopt);
    std::set<std::string_view> names;
    for (std::uint32_t op = 0; op < kOpcodeCount; ++op)
        names.insert(*opcodeName(op));
    EXPECT_EQ(names.size(), 74u);
}

TEST(InstructionSet, BuiltinNames) {
    EXPECT_EQ(builtinName(0), "Wall");
    EXPECT_EQ(builtinName(210), builtinTable[210].name);
    EXPECT_EQ(builtinName(211), "Builtin211");
    EXPECT_EQ(builtinName(300), "Builtin300");
    EXPECT_EQ(builtinName(4294967295u), "Builtin4294967295");
}

} // namespace
} // namespace qor::script

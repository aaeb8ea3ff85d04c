#include "script/syntax_tree.h"

#include "script/instruction_set.h"

namespace qor::script {

namespace {
constexpr std::uint32_t op(Opcode o) {
    return opcodeWord(o);
}
constexpr std::uint32_t none = kNoOpcode;
} // namespace

const std::array<BinaryOperator, 18> binaryOperators = {{
    {"+", 9, op(Opcode::IntAdd), op(Opcode::FloatAdd), op(Opcode::StringAdd), false},
    {"-", 9, op(Opcode::IntSub), op(Opcode::FloatSub), none, false},
    {"*", 10, op(Opcode::IntMul), op(Opcode::FloatMul), none, false},
    {"/", 10, op(Opcode::IntDiv), op(Opcode::FloatDiv), none, false},
    {"%", 10, op(Opcode::IntMod), none, none, false},
    {"&", 5, op(Opcode::IntAnd), none, none, false},
    {"|", 3, op(Opcode::IntOr), none, none, false},
    {"^", 4, op(Opcode::IntXor), none, none, false},
    {"<<", 8, op(Opcode::IntLsh), none, none, false},
    {">>", 8, op(Opcode::IntRsh), none, none, false},
    {"&&", 2, op(Opcode::BoolAnd), none, none, false},
    {"||", 1, op(Opcode::BoolOr), none, none, false},
    {"==", 6, op(Opcode::IntEq), op(Opcode::FloatEq), op(Opcode::StringEq), true},
    {"!=", 6, op(Opcode::IntNeq), op(Opcode::FloatNeq), op(Opcode::StringNeq), true},
    {"<", 7, op(Opcode::IntLt), op(Opcode::FloatLt), op(Opcode::StringLt), true},
    {">", 7, op(Opcode::IntGt), op(Opcode::FloatGt), op(Opcode::StringGt), true},
    {"<=", 7, op(Opcode::IntLte), op(Opcode::FloatLte), op(Opcode::StringLte), true},
    {">=", 7, op(Opcode::IntGte), op(Opcode::FloatGte), op(Opcode::StringGte), true},
}};

const std::array<AssignOperator, 11> assignOperators = {{
    {"=", op(Opcode::StoreInt), op(Opcode::StoreFloat), op(Opcode::StoreString)},
    {"+=", op(Opcode::StoreIntAdd), op(Opcode::StoreFloatAdd), op(Opcode::StoreStringAdd)},
    {"-=", op(Opcode::StoreIntSub), op(Opcode::StoreFloatSub), none},
    {"*=", op(Opcode::StoreIntMul), op(Opcode::StoreFloatMul), none},
    {"/=", op(Opcode::StoreIntDiv), op(Opcode::StoreFloatDiv), none},
    {"%=", op(Opcode::StoreIntMod), none, none},
    {"&=", op(Opcode::StoreIntAnd), none, none},
    {"|=", op(Opcode::StoreIntOr), none, none},
    {"^=", op(Opcode::StoreIntXor), none, none},
    {"<<=", op(Opcode::StoreIntLsh), none, none},
    {">>=", op(Opcode::StoreIntRsh), none, none},
}};

const BinaryOperator* findBinaryOperator(std::string_view text) {
    for (const BinaryOperator& b : binaryOperators)
        if (b.text == text)
            return &b;
    return nullptr;
}

const AssignOperator* findAssignOperator(std::string_view text) {
    for (const AssignOperator& a : assignOperators)
        if (a.text == text)
            return &a;
    return nullptr;
}

} // namespace qor::script

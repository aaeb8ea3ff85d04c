#pragma once
// The syntax tree of one map script: top-level declarations whose function
// bodies are statement trees holding expression trees. Nodes own their
// children; a null child means "absent". Type codes: 0 void, 1 int, 2 float,
// 3 string, 4 object (5, function, is only ever an expression's type).

#include "script/problems.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

enum class ExprKind : std::uint8_t {
    IntLiteral = 0, // also the placeholder for an expression that did not parse
    FloatLiteral = 1,
    StringLiteral = 2,
    Name = 3,
    ObjectVar = 4, // object.name: text is the name after "object."
    Index = 5,     // children [array, index], at the '['
    Call = 6,      // text is the callee, children the arguments
    Unary = 7,
    Binary = 8,
    Assign = 9,
};

struct Expr {
    ExprKind kind = ExprKind::IntLiteral;
    SourcePos pos;
    std::string text;
    std::int32_t intValue = 0;
    float floatValue = 0;
    bool parenthesized = false;
    bool calleeIsString = false; // a call written "Name"(...)
    std::uint32_t height = 1;    // levels of the tree from here down (the parser caps it)
    std::vector<std::unique_ptr<Expr>> children;
};

enum class StmtKind : std::uint8_t {
    Block = 0,
    VarDecl = 1,
    ExprStmt = 2,
    If = 3,
    While = 4,
    For = 5,
    Switch = 6,
    Case = 7,
    Default = 8,
    Break = 9,
    Continue = 10,
    Return = 11,
    Goto = 12,
    Label = 13,
    GotoIf = 14,
    GotoIfNot = 15,
    Empty = 16,
};

struct Stmt {
    StmtKind kind = StmtKind::Empty;
    SourcePos pos;
    std::uint8_t varType = 1;
    std::string text; // a name, a label, or "decls" for the group of one multi-name declaration
    std::uint32_t arrayLength = 0;
    std::unique_ptr<Expr> expr;
    std::vector<std::unique_ptr<Stmt>> items;
    std::unique_ptr<Stmt> s1, s2, s3;
};

inline std::unique_ptr<Stmt> newStmt() {
    return std::make_unique<Stmt>();
}

struct Param {
    std::uint8_t type = 1;
    std::string name;
    SourcePos pos;
};

enum class DeclKind : std::uint8_t { Variable = 0, Function = 1, Prototype = 2 };

struct Decl {
    DeclKind kind = DeclKind::Variable;
    SourcePos pos;
    std::uint8_t type = 1;
    std::string name;
    std::uint32_t arrayLength = 0;
    std::unique_ptr<Expr> init;
    std::vector<Param> params;
    std::unique_ptr<Stmt> body;
    bool nameIsString = false;
    bool objectVar = false;
};

// "none" in an opcode column: Return, never an operator's opcode.
inline constexpr std::uint32_t kNoOpcode = 72;

struct BinaryOperator {
    std::string_view text;
    int precedence; // higher binds tighter; all associate to the left
    std::uint32_t intOp, floatOp, stringOp;
    bool comparison;
};

struct AssignOperator {
    std::string_view text;
    std::uint32_t intOp, floatOp, stringOp;
};

extern const std::array<BinaryOperator, 18> binaryOperators;
extern const std::array<AssignOperator, 11> assignOperators;

const BinaryOperator* findBinaryOperator(std::string_view text);
const AssignOperator* findAssignOperator(std::string_view text);

} // namespace qor::script

#pragma once
// The decompiler's stages share one working state, the Decompiler below, and
// the forms it builds: decoded instructions, expression trees and statements.
// Each stage lives in its own file: shape checks and decoding
// (decompile_analysis), order of functions and strings (decompile_order),
// type inference (decompile_types), names (decompile_names), expression
// rebuild (decompile_expressions), control structure (decompile_structure),
// the printer (decompile_printer) and the driver that proves the text by
// compiling it again (decompile).
//
// Input is hostile (maps from hosts and disk). The shape checks of
// analyseProgram are the only gate: every later index follows from them, and
// word lookups that could still miss use at(), whose error the driver catches.
// Expression trees are limited in depth and torn down without recursion, and
// statement nesting is limited too, so no input can exhaust the stack.
#include "qor/script/script_types.h"
#include "script/decompile.h"
#include "script/instruction_set.h"
#include "script/program.h"
#include "script/syntax_tree.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qor::script::decompile_detail {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

constexpr u32 op(Opcode o) {
    return static_cast<u32>(o);
}

// Deeper trees are refused so that the printer's recursion stays bounded.
constexpr u32 kMaxExpressionDepth = 1000;
// Statement nesting beyond this is refused; the flat form with gotos remains.
constexpr int kMaxStatementDepth = 1000;

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Instruction {
    u32 position = 0;
    u32 opcode = 0;
    u32 operand1 = 0;
    u32 operand2 = 0;
    u32 length = 1;
};

enum NodeKind : u8 {
    IntConstant = 0,
    FloatConstant = 1,
    StringConstant = 2,
    Variable = 3,
    Element = 4,
    Address = 5,
    Call = 6,
    Unary = 7,
    Binary = 8,
    Assign = 9,
};

struct Node {
    u8 kind = IntConstant;
    u32 position = 0;
    i32 value = 0;
    u8 global = 0;
    i32 index = 0;
    u8 elementAddress = 0;
    u8 scriptCall = 0;
    std::vector<std::shared_ptr<Node>> operands;
    // The callee gives no value. Kept on the node rather than in a set of
    // addresses, so that a freed node's address can never be mistaken for one.
    bool valueless = false;
    u32 depth = 1;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // A long chain of operators makes a tree as deep as the code is long:
    // release it with an explicit work list instead of nested destructors.
    ~Node() {
        if (operands.empty())
            return;
        std::vector<std::shared_ptr<Node>> work = std::move(operands);
        while (!work.empty()) {
            std::shared_ptr<Node> n = std::move(work.back());
            work.pop_back();
            if (n && n.use_count() == 1) {
                for (auto& c : n->operands)
                    work.push_back(std::move(c));
                n->operands.clear();
            }
        }
    }
};

using NodePtr = std::shared_ptr<Node>;
using NodeStack = std::vector<NodePtr>;

enum StatementKind : u8 {
    ExpressionStmt = 0,
    IfStmt = 1,
    LoopStmt = 2,
    SwitchStmt = 3,
    BreakStmt = 4,
    ContinueStmt = 5,
    ReturnStmt = 6,
    GotoStmt = 7,
    GotoIfStmt = 8,
    GotoIfNotStmt = 9,
    LabelStmt = 10,
    CaseStmt = 11,
    DefaultStmt = 12,
    UnusedStringStmt = 13,
};

struct Statement {
    u8 kind = ExpressionStmt;
    NodePtr expression;
    std::vector<Statement> body;
    std::vector<Statement> elseBody;
    u8 hasElse = 0;
    u32 target = 0;
    u8 switchGlobal = 0;
    u32 switchIndex = 0;
};

struct StackValue {
    i32 typeVar = -1;
    u8 isAddress = 0;
    i32 targetTypeVar = -1;
    u8 objectVariable = 0;
    u8 element = 0;
    u8 zeroConstant = 0;
};

struct RegionContext {
    u32 breakTarget = 0;
    bool hasBreak = false;
    u32 continueTarget = 0;
    bool hasContinue = false;
    const std::set<u32>* caseTargets = nullptr;
};

using PendingLabels = std::multimap<u32, Statement>;

enum FunctionOutcome : u8 { Structured = 0, WithGotos = 1, Failed = 2 };

inline const BinaryOperator* binaryRow(u32 opcode) {
    if (opcode == kNoOpcode)
        return nullptr;
    for (const BinaryOperator& b : binaryOperators)
        if (b.intOp == opcode || b.floatOp == opcode || b.stringOp == opcode)
            return &b;
    return nullptr;
}

inline const AssignOperator* assignRow(u32 opcode) {
    if (opcode == kNoOpcode)
        return nullptr;
    for (const AssignOperator& a : assignOperators)
        if (a.intOp == opcode || a.floatOp == opcode || a.stringOp == opcode)
            return &a;
    return nullptr;
}

inline bool isAssignOperator(u32 opcode) {
    return assignRow(opcode) != nullptr;
}

inline bool isBinaryOperator(u32 opcode) {
    return binaryRow(opcode) != nullptr;
}

// The object variable's number named by a negative index, in 64 bits so that
// the most negative index negates.
inline std::int64_t objectNumber(i32 index) {
    return -static_cast<std::int64_t>(index);
}

inline std::string typeText(u8 type) {
    return std::string(typeName(static_cast<Type>(type)));
}

// One initialiser of GLOBAL, as the driver rebuilds it.
struct Initialiser {
    u32 global = 0;
    NodePtr value;
};

// The working state every stage shares. Its member functions are defined in
// the files of their stages, named beside each group below.
struct Decompiler {
    std::set<u32> usedObjectVariables;
    bool objectVarOneSpare = false;
    bool rawObjectVars = false;
    bool plainObjectIndexSeen = false;
    std::vector<i32> objectVarTypeVars;
    std::vector<std::string> objectVarNames;
    std::vector<u8> objectVarTypes;
    std::vector<i32> typeParent;
    std::vector<u8> typeMask;
    std::vector<i32> globalTypeVars;
    std::vector<std::vector<i32>> localTypeVars;
    std::vector<i32> resultTypeVars;
    i32 typeConflicts = 0;
    bool typesConsistent = true;
    bool objectIsInt = false;
    std::vector<std::string> globalNames;
    std::vector<std::vector<std::string>> localNames;
    std::vector<u8> globalTypes;
    std::vector<std::vector<u8>> localTypes;
    std::vector<u8> resultTypes;
    std::vector<std::size_t> functionOrder;
    bool functionsReordered = false;
    std::vector<std::vector<u32>> stringsBefore;
    std::vector<std::vector<u32>> stringsAfter;
    // Per initialiser of GLOBAL in code order: the index into functionOrder
    // before which it is printed (0: with the global declarations).
    std::vector<std::size_t> initialiserSlots;
    std::size_t currentFunction = 0;
    u32 returnWord = 0;
    std::set<u32> placedLabels;
    std::set<u32> gotoTargets;
    bool switchTemporariesHidden = false;
    std::set<u32> switchTemporaries;
    std::vector<std::pair<u32, std::size_t>> functionLines;
    const Program* program = nullptr;
    const DebugInfo* debugInfo = nullptr;
    std::vector<std::vector<Instruction>> instructions;
    std::vector<std::map<u32, std::size_t>> instructionAt;
    std::vector<std::set<u32>> jumpTargets;
    // Per function, every Jump as {target, position} and as {position,
    // target}, sorted: the loop and switch recognisers look jumps up by target
    // and by range instead of scanning the whole function each time.
    std::vector<std::vector<std::pair<u32, u32>>> jumpsByTarget;
    std::vector<std::vector<std::pair<u32, u32>>> jumpsByPosition;

    // decompile_analysis.cpp, decompile_order.cpp
    void analyseProgram();
    void orderFunctionsAndStrings();
    std::vector<std::vector<u32>> globalInitialiserStrings() const;

    // decompile_types.cpp
    i32 newTypeVar(u8 mask);
    i32 find(i32 v);
    void unify(i32 a, i32 b);
    void restrict(i32 v, u8 mask);
    void restrictToType(i32 v, u8 type);
    StackValue popStackValue(std::vector<StackValue>& stack);
    i32 variableTypeVar(std::size_t f, bool global, i32 index) const;
    void inferTypes(bool objectValuesAreInts);
    u8 decidedType(i32 v, std::optional<u8> debugType);

    // decompile_names.cpp
    void assignNames();

    // decompile_expressions.cpp
    u8 variableType(bool global, i32 index) const;
    void execute(std::size_t function, const Instruction& in, NodeStack& stack);
    NodePtr popValue(NodeStack& stack);
    void flushStack(NodeStack& stack, std::vector<Statement>& out);

    // decompile_structure.cpp
    void structure(u32 from, u32 to, RegionContext context, std::vector<Statement>& out, PendingLabels* pending,
                   std::size_t* placed, int depth);
    void placeLabel(u32 word, std::vector<Statement>& out);
    bool tryLoop(u32& w, u32 to, std::vector<Statement>& out, int depth);
    bool trySwitch(u32& w, u32 to, const Instruction& in, const NodePtr& condition, const RegionContext& context,
                   NodeStack& stack, std::vector<Statement>& out, int depth);
    void findSwitchTemporaries(const std::vector<Statement>& body);
    void collectGotoTargets(const std::vector<Statement>& statements);
    const Instruction& instructionAtWord(u32 word) const {
        return instructions[currentFunction].at(instructionAt[currentFunction].at(word));
    }
    bool isJumpTarget(u32 word) const { return jumpTargets[currentFunction].count(word) != 0; }

    // decompile_printer.cpp
    std::string constantText(const Node& node) const;
    std::string variableName(bool global, i32 index) const;
    std::string objectVariableDeclarations() const;
    std::string functionNameText(std::size_t f) const;
    std::string expressionText(const Node& x, int minimum) const;
    std::string assignmentText(const Node& x) const;
    std::string statementExpressionText(const Node& x) const;
    void appendGlobalDeclaration(std::string& out, const std::vector<u32>& sizes, u32 g, const Node* init) const;
    std::string functionHeader(std::size_t f) const;
    void writeStatements(const std::vector<Statement>& list, int depth, std::string& out) const;
    void writeLoop(const Statement& loop, const Statement* init, int depth, std::string& out) const;
    bool loopIsFor(const Statement& loop) const;
    bool isUnnamedLabel(const Statement& s) const { return s.kind == LabelStmt && gotoTargets.count(s.target) == 0; }

    // decompile.cpp
    std::vector<Initialiser> globalInitialisers();
    std::string functionText(std::size_t f, FunctionOutcome mode);
};

} // namespace qor::script::decompile_detail

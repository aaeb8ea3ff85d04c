// The decompiler: shape checks and decoding, type inference, names, order of
// functions and strings, expression rebuild, control structure, printer and
// the driver that proves the text by compiling it again.
//
// Input is hostile (maps from hosts and disk). The shape checks of
// analyseProgram are the only gate: every later index follows from them, and
// word lookups that could still miss use at(), whose error the driver catches.
// Expression trees are limited in depth and torn down without recursion, and
// statement nesting is limited too, so no input can exhaust the stack.
#include "script/decompile.h"

#include "qor/script/builtin_table.h"
#include "script/compile.h"
#include "script/instruction_set.h"
#include "script/lexer.h"
#include "script/object_file.h"
#include "script/problems.h"
#include "script/syntax_tree.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::script {

namespace {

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

const BinaryOperator* binaryRow(u32 opcode) {
    if (opcode == kNoOpcode)
        return nullptr;
    for (const BinaryOperator& b : binaryOperators)
        if (b.intOp == opcode || b.floatOp == opcode || b.stringOp == opcode)
            return &b;
    return nullptr;
}

const AssignOperator* assignRow(u32 opcode) {
    if (opcode == kNoOpcode)
        return nullptr;
    for (const AssignOperator& a : assignOperators)
        if (a.intOp == opcode || a.floatOp == opcode || a.stringOp == opcode)
            return &a;
    return nullptr;
}

bool isAssignOperator(u32 opcode) {
    return assignRow(opcode) != nullptr;
}

bool isBinaryOperator(u32 opcode) {
    return binaryRow(opcode) != nullptr;
}

// The object variable's number named by a negative index, in 64 bits so that
// the most negative index negates.
std::int64_t objectNumber(i32 index) {
    return -static_cast<std::int64_t>(index);
}

u32 variableWords(const Program& program, std::size_t function, bool global, i32 index) {
    if (!global && index < 0)
        return program.functions[0].symbolSizes[static_cast<std::size_t>(objectNumber(index))];
    if (global)
        return program.functions[1].symbolSizes[static_cast<std::size_t>(index)];
    return program.functions[function].symbolSizes[static_cast<std::size_t>(index)];
}

bool containsContinue(const std::vector<Statement>& statements) {
    for (const Statement& s : statements) {
        if (s.kind == ContinueStmt)
            return true;
        if (s.kind == LoopStmt)
            continue;
        if (containsContinue(s.body) || containsContinue(s.elseBody))
            return true;
    }
    return false;
}

// Switch statements in post-order: nested switches before the one around them.
void collectSwitches(const std::vector<Statement>& statements, std::vector<const Statement*>& out) {
    for (const Statement& s : statements) {
        collectSwitches(s.body, out);
        collectSwitches(s.elseBody, out);
        if (s.kind == SwitchStmt)
            out.push_back(&s);
    }
}

constexpr std::array<u8, 4> kTypeMasks = {1, 2, 4, 8};

u8 maskOfType(u8 type) {
    return type >= 1 && type <= 4 ? kTypeMasks[type - 1] : u8{15};
}

u8 maskToType(u8 mask) {
    if (mask & 1)
        return 1;
    if (mask & 8)
        return 4;
    if (mask & 4)
        return 3;
    return 2;
}

// With object values taken as ints, the object bit reads as the int bit.
u8 objectAsInt(u8 m) {
    return (m & 8) ? static_cast<u8>((m & ~9) | 1) : m;
}

u8 widened(u8 m) {
    return (m & 8) ? static_cast<u8>(m | 1) : m;
}

std::string typeText(u8 type) {
    return std::string(typeName(static_cast<Type>(type)));
}

std::string quoteString(std::string_view bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        switch (b) {
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (b >= 0x20 && b <= 0x7E)
                    out += ch;
                else
                    out += fmt::format("\\{:03o}", static_cast<unsigned>(b));
        }
    }
    out += '"';
    return out;
}

std::string labelName(u32 word) {
    return "L" + std::to_string(word);
}

std::string compareFunctions(const ScriptFunction& given, const ScriptFunction& made) {
    if (given.name != made.name)
        return "named " + made.name + ", not " + given.name;
    if (given.resultWords != made.resultWords || given.argumentWords != made.argumentWords)
        return "arguments or result differ";
    if (given.symbolSizes != made.symbolSizes)
        return fmt::format("symbols differ ({} vs {})", given.symbolSizes.size(), made.symbolSizes.size());
    if (given.unusedWord != made.unusedWord)
        return "SYMB's unused word differs";
    if (given.code != made.code) {
        std::size_t n = std::min(given.code.size(), made.code.size());
        std::size_t i = 0;
        while (i < n && given.code[i] == made.code[i])
            ++i;
        return fmt::format("code differs at word {} ({} vs {} words)", i, given.code.size(), made.code.size());
    }
    return {};
}

// The language's globals in both spellings the compiler knows.
bool isLanguageGlobalName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> names = {"self", "other", "true", "false",
                                                              "SELF", "OTHER", "TRUE", "FALSE"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// One initialiser of GLOBAL, as the driver rebuilds it.
struct Initialiser {
    u32 global = 0;
    NodePtr value;
};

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

    void analyseProgram();
    void orderFunctionsAndStrings();
    std::vector<std::vector<u32>> globalInitialiserStrings() const;

    i32 newTypeVar(u8 mask);
    i32 find(i32 v);
    void unify(i32 a, i32 b);
    void restrict(i32 v, u8 mask);
    void restrictToType(i32 v, u8 type);
    StackValue popStackValue(std::vector<StackValue>& stack);
    i32 variableTypeVar(std::size_t f, bool global, i32 index) const;
    void inferTypes(bool objectValuesAreInts);
    u8 decidedType(i32 v, std::optional<u8> debugType);
    void assignNames();

    u8 variableType(bool global, i32 index) const;
    void execute(std::size_t function, const Instruction& in, NodeStack& stack);
    NodePtr popValue(NodeStack& stack);
    void flushStack(NodeStack& stack, std::vector<Statement>& out);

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

    std::vector<Initialiser> globalInitialisers();
    std::string functionText(std::size_t f, FunctionOutcome mode);
};

// ------------------------------------------------------------ analysis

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

// The string numbers each initialiser of GLOBAL pushes, initialisers in code
// order; empty when GLOBAL's code is no plain run of initialisers (the driver
// refuses such code later with its own message).
std::vector<std::vector<u32>> Decompiler::globalInitialiserStrings() const {
    const auto& list = instructions[1];
    std::vector<std::size_t> starts; // per stack entry, the instruction its expression began at
    std::vector<std::pair<std::size_t, u32>> pushes;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        const Instruction& in = list[i];
        const u32 o = in.opcode;
        std::size_t pops = 0;
        if (o <= op(Opcode::PushString)) {
            pops = 0;
        } else if (isBinaryOperator(o) || isAssignOperator(o) || o == op(Opcode::IndexInt) ||
                   o == op(Opcode::IndexFloat) || o == op(Opcode::IndexPtr)) {
            pops = 2;
        } else if (o >= op(Opcode::BoolNot) && o <= op(Opcode::FloatNeg)) {
            pops = 1;
        } else if (o == op(Opcode::CallBuiltin)) {
            pops = builtinAt(in.operand1).arguments.size();
        } else if (o == op(Opcode::CallScript)) {
            pops = program->functions[in.operand1].argumentWords;
        } else {
            return {};
        }
        if (pops > starts.size())
            return {};
        std::size_t start = i;
        if (pops > 0) {
            start = starts[starts.size() - pops];
            starts.resize(starts.size() - pops);
        }
        starts.push_back(start); // a valueless call stays on the stack as a statement too
        if (o == op(Opcode::PushString))
            pushes.emplace_back(i, in.operand1);
    }
    std::vector<std::vector<u32>> result(starts.size());
    for (auto [at, s] : pushes) {
        auto it = std::upper_bound(starts.begin(), starts.end(), at);
        if (it == starts.begin())
            return {};
        result[static_cast<std::size_t>(it - starts.begin()) - 1].push_back(s);
    }
    return result;
}

void Decompiler::orderFunctionsAndStrings() {
    const Program& p = *program;
    const std::size_t n = p.functions.size();
    const std::size_t stringCount = p.strings.size();
    std::vector<bool> pushed(stringCount, false);
    std::vector<std::pair<u32, std::size_t>> pairs;
    std::vector<std::size_t> without;
    if (n >= 3) {
        for (std::size_t f = 2; f < n; ++f) {
            bool any = false;
            u32 first = 0;
            u32 previous = 0;
            for (const Instruction& in : instructions[f]) {
                if (in.opcode != op(Opcode::PushString))
                    continue;
                const u32 s = in.operand1;
                if (pushed[s])
                    throw Failure(fmt::format("string {} is pushed twice", s));
                pushed[s] = true;
                if (!any) {
                    first = s;
                    any = true;
                } else if (static_cast<std::uint64_t>(s) != static_cast<std::uint64_t>(previous) + 1) {
                    throw Failure(p.functions[f].name + ": its strings aren't numbered in code order");
                }
                previous = s;
            }
            if (any)
                pairs.emplace_back(first, f);
            else
                without.push_back(f);
        }
    }

    // GLOBAL's strings. The compiler compiles initialisers and function bodies
    // in source order, so each initialiser's strings form one consecutive run,
    // and a run may come after the strings of a function that stood before it.
    const char* outOfOrder = "a global's initialiser has a string out of the source's order";
    const std::vector<std::vector<u32>> runs = globalInitialiserStrings();
    if (runs.empty()) {
        u32 k = 0;
        for (const Instruction& in : instructions[1]) {
            if (in.opcode != op(Opcode::PushString))
                continue;
            if (in.operand1 != k || pushed[in.operand1])
                throw Failure(outOfOrder);
            pushed[in.operand1] = true;
            ++k;
        }
    } else {
        std::optional<u32> last; // GLOBAL's strings rise in code order
        for (const auto& run : runs)
            for (std::size_t i = 0; i < run.size(); ++i) {
                if (last && run[i] <= *last)
                    throw Failure(outOfOrder);
                last = run[i];
                if (pushed[run[i]])
                    throw Failure(outOfOrder);
                if (i > 0 && static_cast<std::uint64_t>(run[i]) != static_cast<std::uint64_t>(run[i - 1]) + 1)
                    throw Failure(outOfOrder);
                pushed[run[i]] = true;
            }
    }

    std::sort(pairs.begin(), pairs.end());
    // A function without strings goes directly after the entry with the
    // largest number below its own, or first when there is none; the
    // functions without strings come in ascending order, so a map from number
    // to place finds that entry without scanning.
    std::list<std::size_t> order;
    std::map<std::size_t, std::list<std::size_t>::iterator> placeOf;
    for (const auto& pr : pairs)
        placeOf.emplace(pr.second, order.insert(order.end(), pr.second));
    for (std::size_t f : without) {
        auto below = placeOf.lower_bound(f);
        auto at = below == placeOf.begin() ? order.begin() : std::next(std::prev(below)->second);
        placeOf.emplace(f, order.insert(at, f));
    }
    functionOrder.assign(order.begin(), order.end());
    functionsReordered = false;
    for (std::size_t i = 1; i < functionOrder.size(); ++i)
        if (functionOrder[i] < functionOrder[i - 1])
            functionsReordered = true;

    // Where each initialiser prints: before the first function whose strings
    // come after its own; one without strings stays with the one before it.
    std::vector<std::size_t> positionInOrder(n, 0);
    for (std::size_t i = 0; i < functionOrder.size(); ++i)
        positionInOrder[functionOrder[i]] = i;
    initialiserSlots.assign(runs.size(), 0);
    std::vector<std::pair<u32, std::size_t>> initialiserFirsts; // first string, slot
    std::size_t slot = 0;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        if (!runs[j].empty()) {
            const u32 s = runs[j].front();
            auto it = std::upper_bound(pairs.begin(), pairs.end(), std::make_pair(s, n));
            const std::size_t own = it == pairs.end() ? functionOrder.size() : positionInOrder[it->second];
            if (own < slot)
                throw Failure(outOfOrder);
            slot = own;
            initialiserFirsts.emplace_back(s, slot);
        }
        initialiserSlots[j] = slot;
    }
    std::sort(initialiserFirsts.begin(), initialiserFirsts.end());

    stringsBefore.assign(n, {});
    stringsAfter.assign(n, {});
    for (std::size_t s = 0; s < stringCount; ++s) {
        if (pushed[s])
            continue;
        const auto num = static_cast<u32>(s);
        // The run, a function's or an initialiser's, with the largest first string below num.
        auto fn = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(num, std::size_t{0}));
        auto init =
            std::lower_bound(initialiserFirsts.begin(), initialiserFirsts.end(), std::make_pair(num, std::size_t{0}));
        const bool hasFn = fn != pairs.begin();
        const bool hasInit = init != initialiserFirsts.begin();
        if (hasFn && (!hasInit || std::prev(fn)->first > std::prev(init)->first)) {
            stringsAfter[std::prev(fn)->second].push_back(num);
        } else if (functionOrder.empty()) {
            throw Failure("string constants with no function to keep them in");
        } else if (hasInit && std::prev(init)->second > 0) {
            const std::size_t at = std::prev(init)->second;
            if (at >= functionOrder.size())
                throw Failure("string constants with no function to keep them in");
            stringsBefore[functionOrder[at]].push_back(num);
        } else {
            stringsBefore[functionOrder.front()].push_back(num);
        }
    }
}

// ------------------------------------------------------------ types

i32 Decompiler::newTypeVar(u8 mask) {
    const auto v = static_cast<i32>(typeParent.size());
    typeParent.push_back(v);
    typeMask.push_back(mask);
    return v;
}

i32 Decompiler::find(i32 v) {
    while (typeParent[static_cast<std::size_t>(v)] != v) {
        const i32 p = typeParent[static_cast<std::size_t>(v)];
        const i32 g = typeParent[static_cast<std::size_t>(p)];
        typeParent[static_cast<std::size_t>(v)] = g;
        v = g;
    }
    return v;
}

void Decompiler::unify(i32 a, i32 b) {
    const i32 ra = find(a);
    const i32 rb = find(b);
    if (ra == rb)
        return;
    const u8 ma = typeMask[static_cast<std::size_t>(ra)];
    const u8 mb = typeMask[static_cast<std::size_t>(rb)];
    if (ma & mb) {
        typeParent[static_cast<std::size_t>(rb)] = ra;
        typeMask[static_cast<std::size_t>(ra)] = static_cast<u8>(ma & mb);
        return;
    }
    ++typeConflicts;
    if ((widened(ma) & widened(mb)) == 0)
        typesConsistent = false;
}

void Decompiler::restrict(i32 v, u8 m) {
    const i32 r = find(v);
    if (objectIsInt)
        m = objectAsInt(m);
    u8& mr = typeMask[static_cast<std::size_t>(r)];
    if (m & mr) {
        mr = static_cast<u8>(m & mr);
        return;
    }
    ++typeConflicts;
    if ((widened(m) & widened(mr)) == 0)
        typesConsistent = false;
}

void Decompiler::restrictToType(i32 v, u8 type) {
    u8 m;
    if (type >= 1 && type <= 4)
        m = objectIsInt ? objectAsInt(maskOfType(type)) : maskOfType(type);
    else
        m = objectIsInt ? 7 : 15;
    if ((m & typeMask[static_cast<std::size_t>(find(v))]) == 0)
        return;
    restrict(v, m);
}

StackValue Decompiler::popStackValue(std::vector<StackValue>& stack) {
    if (stack.empty()) {
        StackValue fresh;
        fresh.typeVar = newTypeVar(15);
        return fresh;
    }
    StackValue v = stack.back();
    stack.pop_back();
    return v;
}

i32 Decompiler::variableTypeVar(std::size_t f, bool global, i32 index) const {
    if (global)
        return globalTypeVars[static_cast<std::size_t>(index)];
    if (index < 0)
        return objectVarTypeVars[static_cast<std::size_t>(objectNumber(index))];
    return localTypeVars[f][static_cast<std::size_t>(index)];
}

// Operand mask and comparison flag of a binary operator other than IntAdd.
std::pair<u8, bool> binaryTyping(u32 o) {
    switch (static_cast<Opcode>(o)) {
        case Opcode::FloatAdd:
        case Opcode::FloatSub:
        case Opcode::FloatMul:
        case Opcode::FloatDiv:
            return {2, false};
        case Opcode::StringAdd:
            return {4, false};
        case Opcode::IntEq:
        case Opcode::IntNeq:
            return {9, true};
        case Opcode::FloatEq:
        case Opcode::FloatNeq:
        case Opcode::FloatLt:
        case Opcode::FloatGt:
        case Opcode::FloatLte:
        case Opcode::FloatGte:
            return {2, true};
        case Opcode::StringEq:
        case Opcode::StringNeq:
        case Opcode::StringLt:
        case Opcode::StringGt:
        case Opcode::StringLte:
        case Opcode::StringGte:
            return {4, true};
        case Opcode::IntLt:
        case Opcode::IntGt:
        case Opcode::IntLte:
        case Opcode::IntGte:
            return {1, true};
        default:
            return {1, false};
    }
}

u8 storeMask(u32 o) {
    switch (static_cast<Opcode>(o)) {
        case Opcode::StoreInt:
            return 9;
        case Opcode::StoreFloat:
        case Opcode::StoreFloatMul:
        case Opcode::StoreFloatDiv:
        case Opcode::StoreFloatAdd:
        case Opcode::StoreFloatSub:
            return 2;
        case Opcode::StoreString:
        case Opcode::StoreStringAdd:
            return 4;
        default:
            return 1;
    }
}

void Decompiler::inferTypes(bool objectValuesAreInts) {
    const Program& p = *program;
    const std::size_t n = p.functions.size();
    objectIsInt = objectValuesAreInts;
    typeParent.clear();
    typeMask.clear();
    typesConsistent = true;
    typeConflicts = 0;
    plainObjectIndexSeen = false;
    globalTypeVars.clear();
    for (std::size_t i = 0; i < p.functions[1].symbolSizes.size(); ++i)
        globalTypeVars.push_back(newTypeVar(i < 4 ? 1 : 15));
    objectVarTypeVars.clear();
    for (std::size_t i = 0; i < p.functions[0].symbolSizes.size(); ++i)
        objectVarTypeVars.push_back(newTypeVar(15));
    localTypeVars.assign(n, {});
    resultTypeVars.assign(n, -1);
    for (std::size_t f = 2; f < n; ++f) {
        for (std::size_t i = 0; i < p.functions[f].symbolSizes.size(); ++i)
            localTypeVars[f].push_back(newTypeVar(15));
        resultTypeVars[f] = newTypeVar(p.functions[f].resultWords != 0 ? 15 : 1);
    }

    std::vector<StackValue> stack;
    auto pushNew = [&](u8 mask) {
        StackValue v;
        v.typeVar = newTypeVar(mask);
        stack.push_back(v);
    };
    auto pushVar = [&](i32 tv) {
        StackValue v;
        v.typeVar = tv;
        stack.push_back(v);
    };
    for (std::size_t f = 1; f < n; ++f) {
        stack.clear();
        const ScriptFunction& fn = p.functions[f];
        for (const Instruction& in : instructions[f]) {
            if (jumpTargets[f].count(in.position))
                stack.clear();
            const u32 o = in.opcode;
            const bool global = in.operand1 != 0;
            const auto index = static_cast<i32>(in.operand2);
            if (o == op(Opcode::LoadVarInt) || o == op(Opcode::LoadVarString) || o == op(Opcode::LoadVarFloat)) {
                const i32 tv = variableTypeVar(f, global, index);
                restrict(tv, o == op(Opcode::LoadVarInt) ? 13 : o == op(Opcode::LoadVarString) ? 4 : 2);
                pushVar(tv);
            } else if (o == op(Opcode::LoadVarPtr)) {
                StackValue v;
                v.isAddress = 1;
                v.targetTypeVar = variableTypeVar(f, global, index);
                v.objectVariable = !global && index < 0;
                stack.push_back(v);
            } else if (o == op(Opcode::PushInt)) {
                pushNew(1);
                stack.back().zeroConstant = in.operand1 == 0;
            } else if (o == op(Opcode::PushFloat)) {
                pushNew(2);
            } else if (o == op(Opcode::PushString)) {
                pushNew(4);
            } else if (o == op(Opcode::JumpIf) || o == op(Opcode::JumpIfNot)) {
                const StackValue c = popStackValue(stack);
                if (!c.isAddress)
                    restrict(c.typeVar, 1);
                stack.clear();
            } else if (o == op(Opcode::Jump)) {
                stack.clear();
            } else if (o == op(Opcode::Return0)) {
                if (fn.resultWords != 0 && f != 1) {
                    const StackValue v = popStackValue(stack);
                    if (!v.isAddress)
                        unify(v.typeVar, resultTypeVars[f]);
                }
                stack.clear();
            } else if (o == op(Opcode::Return)) {
                // the end of the function
            } else if (o == op(Opcode::IndexInt) || o == op(Opcode::IndexFloat) || o == op(Opcode::IndexPtr)) {
                const StackValue idx = popStackValue(stack);
                if (!idx.isAddress)
                    restrict(idx.typeVar, 1);
                StackValue addr = popStackValue(stack);
                if (!addr.isAddress) {
                    pushNew(15);
                } else if (o == op(Opcode::IndexPtr)) {
                    addr.element = 1;
                    stack.push_back(addr);
                } else {
                    if (addr.objectVariable)
                        plainObjectIndexSeen = true;
                    restrict(addr.targetTypeVar, o == op(Opcode::IndexInt) ? 13 : 2);
                    pushVar(addr.targetTypeVar);
                }
            } else if (o == op(Opcode::CallBuiltin)) {
                const Builtin& b = builtinAt(in.operand1);
                for (std::size_t k = b.arguments.size(); k-- > 0;) {
                    const StackValue v = popStackValue(stack);
                    const auto t = static_cast<u8>(b.arguments[k]);
                    if (t != 5 && !v.isAddress)
                        restrict(v.typeVar, maskOfType(t));
                }
                if (b.result != Type::Void)
                    pushNew(maskOfType(static_cast<u8>(b.result)));
            } else if (o == op(Opcode::CallScript)) {
                const ScriptFunction& callee = p.functions[in.operand1];
                // The first value popped is the callee's first argument.
                for (u32 k = 0; k < callee.argumentWords; ++k) {
                    const StackValue v = popStackValue(stack);
                    if (!v.isAddress)
                        unify(v.typeVar, localTypeVars[in.operand1][k]);
                }
                if (callee.resultWords != 0)
                    pushVar(resultTypeVars[in.operand1]);
            } else if (o == op(Opcode::IntAdd)) {
                const StackValue right = popStackValue(stack);
                const StackValue left = popStackValue(stack);
                if (left.isAddress) {
                    pushNew(1);
                } else if (right.isAddress) {
                    stack.push_back(left);
                } else {
                    restrict(left.typeVar, 1);
                    restrict(right.typeVar, 1);
                    unify(left.typeVar, right.typeVar);
                    stack.push_back(left);
                }
            } else if (isBinaryOperator(o)) {
                const auto [m, c] = binaryTyping(o);
                const StackValue right = popStackValue(stack);
                const StackValue left = popStackValue(stack);
                if (left.isAddress) {
                    pushNew(c ? 1 : m);
                } else {
                    if (!right.isAddress) {
                        restrict(left.typeVar, m);
                        restrict(right.typeVar, m);
                        unify(left.typeVar, right.typeVar);
                    }
                    if (c)
                        pushNew(1);
                    else
                        stack.push_back(left);
                }
            } else if (o == op(Opcode::BoolNot) || o == op(Opcode::IntNot)) {
                const StackValue v = popStackValue(stack);
                if (!v.isAddress)
                    restrict(v.typeVar, 1);
                pushNew(1);
            } else if (o == op(Opcode::IntNeg) || o == op(Opcode::FloatNeg)) {
                const StackValue v = popStackValue(stack);
                if (v.isAddress) {
                    pushNew(1);
                } else {
                    restrict(v.typeVar, o == op(Opcode::IntNeg) ? 1 : 2);
                    stack.push_back(v);
                }
            } else if (isAssignOperator(o)) {
                const StackValue value = popStackValue(stack);
                const StackValue addr = popStackValue(stack);
                if (objectVarOneSpare && o == op(Opcode::StoreIntAdd)) {
                    if (!addr.isAddress) {
                        pushNew(1);
                        continue;
                    }
                    if (addr.element && addr.objectVariable && value.zeroConstant) {
                        if (value.isAddress)
                            restrict(addr.targetTypeVar, 1);
                        pushVar(addr.targetTypeVar);
                        continue;
                    }
                }
                const u8 m = storeMask(o);
                if (addr.isAddress) {
                    restrict(addr.targetTypeVar, m);
                    if (!value.isAddress)
                        unify(value.typeVar, addr.targetTypeVar);
                    pushVar(addr.targetTypeVar);
                } else {
                    pushNew(m);
                }
            }
        }
    }

    if (debugInfo == nullptr)
        return;
    for (const VariableDebugInfo& r : debugInfo->globals)
        if (r.symbol > 3 && r.symbol < globalTypeVars.size())
            restrictToType(globalTypeVars[r.symbol], r.type);
    for (const VariableDebugInfo& r : debugInfo->objectVars)
        if (r.symbol != 0 && r.symbol < objectVarTypeVars.size())
            restrictToType(objectVarTypeVars[r.symbol], r.type);
    if (n <= 2)
        return;
    std::unordered_map<std::string_view, const FunctionDebugInfo*> byName;
    for (const FunctionDebugInfo& fd : debugInfo->functions)
        byName.emplace(fd.name, &fd);
    for (std::size_t f = 2; f < n; ++f) {
        auto it = byName.find(p.functions[f].name);
        if (it == byName.end())
            continue;
        const FunctionDebugInfo& fd = *it->second;
        for (const VariableDebugInfo& r : fd.symbols) {
            if (r.symbol >= localTypeVars[f].size())
                continue;
            u8 m;
            if (r.type >= 1 && r.type <= 4)
                m = objectIsInt ? objectAsInt(maskOfType(r.type)) : maskOfType(r.type);
            else
                m = objectIsInt ? 7 : 15;
            const i32 tv = localTypeVars[f][r.symbol];
            if (m & typeMask[static_cast<std::size_t>(find(tv))])
                restrict(tv, m);
        }
        if (p.functions[f].resultWords != 0 && fd.returns != 0)
            restrictToType(resultTypeVars[f], fd.returns);
    }
}

u8 Decompiler::decidedType(i32 v, std::optional<u8> debugType) {
    const u8 mask = typeMask[static_cast<std::size_t>(find(v))];
    // Only int, float, string and object can be declared: a record that says
    // void or function (or anything else) gives its name, and the type is
    // inferred, so that the declaration compiles.
    if (debugType && *debugType >= 1 && *debugType <= 4) {
        u8 d = *debugType;
        if (objectIsInt && d == 4)
            d = 1;
        if (maskOfType(d) & mask)
            return d;
    }
    return maskToType(mask);
}

void Decompiler::assignNames() {
    const Program& p = *program;
    const std::size_t n = p.functions.size();
    std::set<std::string> taken;
    for (std::size_t f = 2; f < n; ++f)
        taken.insert(p.functions[f].name);
    // self, other, true and false, in either spelling, are the language's own.
    auto isTaken = [&](const std::string& name) { return taken.count(name) != 0 || isLanguageGlobalName(name); };

    // Debug records by symbol, so that each variable finds its own directly.
    std::unordered_map<u32, std::vector<const VariableDebugInfo*>> globalRecords;
    std::unordered_map<u32, std::vector<const VariableDebugInfo*>> objectRecords;
    std::unordered_map<std::string_view, const FunctionDebugInfo*> functionRecords;
    if (debugInfo) {
        for (const VariableDebugInfo& r : debugInfo->globals)
            globalRecords[r.symbol].push_back(&r);
        for (const VariableDebugInfo& r : debugInfo->objectVars)
            objectRecords[r.symbol].push_back(&r);
        for (const FunctionDebugInfo& fd : debugInfo->functions)
            functionRecords.emplace(fd.name, &fd);
    }

    globalNames.clear();
    globalTypes.clear();
    static constexpr std::array<const char*, 4> language = {"self", "other", "true", "false"};
    for (std::size_t i = 0; i < p.functions[1].symbolSizes.size(); ++i) {
        if (i < 4) {
            globalNames.emplace_back(language[i]);
            globalTypes.push_back(1);
            continue;
        }
        std::string candidate;
        bool hasCandidate = false;
        std::optional<u8> debugType;
        if (auto it = globalRecords.find(static_cast<u32>(i)); it != globalRecords.end())
            for (const VariableDebugInfo* r : it->second)
                if (isUsableName(r->name)) {
                    candidate = r->name;
                    hasCandidate = true;
                    debugType = r->type;
                }
        std::string name = hasCandidate ? candidate : "g" + std::to_string(i);
        while (isTaken(name) || builtinIndex(name))
            name += "_";
        taken.insert(name);
        globalNames.push_back(name);
        globalTypes.push_back(decidedType(globalTypeVars[i], debugType));
    }

    const std::size_t objects = p.functions[0].symbolSizes.size();
    objectVarNames.assign(objects, "");
    objectVarTypes.assign(objects, 1);
    std::set<std::string> objectNames;
    for (std::size_t k = 1; k < objects; ++k) {
        std::string candidate;
        bool hasCandidate = false;
        std::optional<u8> debugType;
        if (auto it = objectRecords.find(static_cast<u32>(k)); it != objectRecords.end())
            for (const VariableDebugInfo* r : it->second) {
                debugType = r->type;
                if (isUsableName(r->name)) {
                    candidate = r->name;
                    hasCandidate = true;
                }
            }
        std::string name = hasCandidate && objectNames.count(candidate) == 0 ? candidate : "ov" + std::to_string(k);
        while (objectNames.count(name))
            name += "_";
        objectNames.insert(name);
        objectVarNames[k] = name;
        objectVarTypes[k] = decidedType(objectVarTypeVars[k], debugType);
    }

    localNames.assign(n, {});
    localTypes.assign(n, {});
    resultTypes.assign(n, 0);
    for (std::size_t f = 2; f < n; ++f) {
        const ScriptFunction& fn = p.functions[f];
        const FunctionDebugInfo* fd = nullptr;
        if (auto it = functionRecords.find(fn.name); it != functionRecords.end())
            fd = it->second;
        std::unordered_map<u32, std::vector<const VariableDebugInfo*>> records;
        if (fd)
            for (const VariableDebugInfo& r : fd->symbols)
                records[r.symbol].push_back(&r);
        std::set<std::string> locals;
        for (std::size_t j = 0; j < fn.symbolSizes.size(); ++j) {
            std::string candidate;
            bool hasCandidate = false;
            std::optional<u8> debugType;
            if (auto it = records.find(static_cast<u32>(j)); it != records.end())
                for (const VariableDebugInfo* r : it->second) {
                    debugType = r->type;
                    if (isUsableName(r->name)) {
                        candidate = r->name;
                        hasCandidate = true;
                    }
                }
            if (hasCandidate && (locals.count(candidate) || isTaken(candidate)))
                hasCandidate = false;
            std::string name = hasCandidate ? candidate : (j < fn.argumentWords ? "a" : "v") + std::to_string(j);
            while (locals.count(name) || isTaken(name) || builtinIndex(name))
                name += "_";
            locals.insert(name);
            localNames[f].push_back(name);
            localTypes[f].push_back(decidedType(localTypeVars[f][j], debugType));
        }
        if (fn.resultWords != 0) {
            std::optional<u8> debugType;
            if (fd)
                debugType = fd->returns;
            resultTypes[f] = decidedType(resultTypeVars[f], debugType);
        }
    }
}

// ------------------------------------------------------------ expressions

u8 Decompiler::variableType(bool global, i32 index) const {
    if (global)
        return globalTypes[static_cast<std::size_t>(index)];
    if (index < 0)
        return objectVarTypes[static_cast<std::size_t>(objectNumber(index))];
    return localTypes[currentFunction][static_cast<std::size_t>(index)];
}

NodePtr Decompiler::popValue(NodeStack& stack) {
    if (stack.empty())
        throw Failure("the stack runs dry");
    NodePtr v = std::move(stack.back());
    stack.pop_back();
    if (v->kind == Address)
        throw Failure("an address used as a value");
    return v;
}

void Decompiler::flushStack(NodeStack& stack, std::vector<Statement>& out) {
    for (NodePtr& v : stack) {
        if (v->kind == Address) {
            stack.clear();
            throw Failure("an address left over");
        }
        Statement s;
        s.kind = ExpressionStmt;
        s.expression = std::move(v);
        out.push_back(std::move(s));
    }
    stack.clear();
}

void Decompiler::execute(std::size_t function, const Instruction& in, NodeStack& stack) {
    const u32 o = in.opcode;
    auto node = std::make_shared<Node>();
    node->position = in.position;
    auto takeAddress = [&]() -> NodePtr {
        if (stack.empty() || stack.back()->kind != Address)
            throw Failure("a store or index without an address");
        NodePtr a = std::move(stack.back());
        stack.pop_back();
        return a;
    };
    if (o == op(Opcode::LoadVarInt) || o == op(Opcode::LoadVarFloat) || o == op(Opcode::LoadVarString)) {
        node->kind = Variable;
        node->global = in.operand1 != 0;
        node->index = static_cast<i32>(in.operand2);
        const u8 t = variableType(node->global, node->index);
        const bool ok = o == op(Opcode::LoadVarInt) ? t != 2 : o == op(Opcode::LoadVarFloat) && t == 2;
        if (!ok || variableWords(*program, function, node->global, node->index) >= 2)
            throw Failure("a load the compiler wouldn't make");
    } else if (o == op(Opcode::LoadVarPtr)) {
        node->kind = Address;
        node->global = in.operand1 != 0;
        node->index = static_cast<i32>(in.operand2);
    } else if (o == op(Opcode::PushInt) || o == op(Opcode::PushFloat) || o == op(Opcode::PushString)) {
        node->kind = o == op(Opcode::PushInt)     ? IntConstant
                     : o == op(Opcode::PushFloat) ? FloatConstant
                                                  : StringConstant;
        node->value = static_cast<i32>(in.operand1);
    } else if (o == op(Opcode::IndexInt) || o == op(Opcode::IndexFloat) || o == op(Opcode::IndexPtr)) {
        NodePtr index = popValue(stack);
        NodePtr a = takeAddress();
        if (a->elementAddress || variableWords(*program, function, a->global, a->index) < 2)
            throw Failure("an index of something that isn't an array");
        node->global = a->global;
        node->index = a->index;
        node->position = a->position;
        node->operands = {index};
        if (o == op(Opcode::IndexPtr)) {
            node->kind = Address;
            node->elementAddress = 1;
        } else {
            node->kind = Element;
            if ((o == op(Opcode::IndexFloat)) != (variableType(a->global, a->index) == 2))
                throw Failure("an index the compiler wouldn't make");
        }
    } else if (isAssignOperator(o)) {
        NodePtr value = popValue(stack);
        NodePtr a = takeAddress();
        if (objectVarOneSpare && o == op(Opcode::StoreIntAdd) && a->elementAddress && !a->global && a->index < 0 &&
            value->kind == IntConstant && value->value == 0) {
            // The compiler reads an object variable's element by adding 0 to it.
            node->kind = Element;
            node->index = a->index;
            node->position = a->position;
            node->operands = a->operands;
        } else {
            node->kind = Assign;
            node->value = static_cast<i32>(o);
            node->position = a->position;
            const u8 t = variableType(a->global, a->index);
            bool ok;
            switch (static_cast<Opcode>(o)) {
                case Opcode::StoreInt:
                    ok = t == 1 || t == 4;
                    break;
                case Opcode::StoreFloat:
                case Opcode::StoreFloatMul:
                case Opcode::StoreFloatDiv:
                case Opcode::StoreFloatAdd:
                case Opcode::StoreFloatSub:
                    ok = t == 2;
                    break;
                case Opcode::StoreString:
                case Opcode::StoreStringAdd:
                    ok = t == 3;
                    break;
                default:
                    ok = t == 1;
                    break;
            }
            if (!a->elementAddress && variableWords(*program, function, a->global, a->index) >= 2)
                ok = false;
            if (!ok)
                throw Failure("a store the compiler wouldn't make");
            node->operands = {a, value};
        }
    } else if (isBinaryOperator(o)) {
        NodePtr right = popValue(stack);
        NodePtr left = popValue(stack);
        node->kind = Binary;
        node->value = static_cast<i32>(o);
        node->position = left->position;
        node->operands = {left, right};
    } else if (o == op(Opcode::BoolNot) || o == op(Opcode::IntNot) || o == op(Opcode::IntNeg) ||
               o == op(Opcode::FloatNeg)) {
        NodePtr operand = popValue(stack);
        node->kind = Unary;
        node->value = static_cast<i32>(o);
        node->position = operand->position;
        node->operands = {operand};
    } else if (o == op(Opcode::CallBuiltin) || o == op(Opcode::CallScript)) {
        const bool script = o == op(Opcode::CallScript);
        std::size_t count;
        bool gives;
        if (!script) {
            const Builtin& b = builtinAt(in.operand1);
            count = b.arguments.size();
            gives = b.result != Type::Void;
        } else {
            const ScriptFunction& callee = program->functions.at(in.operand1);
            count = callee.argumentWords;
            gives = callee.resultWords != 0;
        }
        node->kind = Call;
        node->value = static_cast<i32>(in.operand1);
        node->scriptCall = script;
        node->operands.resize(count);
        // A builtin's last argument is on top, a script call's first one.
        for (std::size_t k = 0; k < count; ++k)
            node->operands[script ? k : count - 1 - k] = popValue(stack);
        if (count > 0)
            node->position = script ? node->operands.back()->position : node->operands.front()->position;
        node->valueless = !gives;
    } else {
        auto name = opcodeName(o);
        throw Failure("an instruction out of place: " + (name ? std::string(*name) : std::string("?")));
    }
    u32 depth = 0;
    for (const NodePtr& operand : node->operands) {
        if (operand->valueless)
            throw Failure("a call without a value used as one");
        depth = std::max(depth, operand->depth);
    }
    node->depth = depth + 1;
    if (node->depth > kMaxExpressionDepth)
        throw Failure("an expression nests too deeply");
    stack.push_back(std::move(node));
}

// ------------------------------------------------------------ structure

void Decompiler::placeLabel(u32 word, std::vector<Statement>& out) {
    Statement s;
    s.kind = LabelStmt;
    s.target = word;
    out.push_back(std::move(s));
    placedLabels.insert(word);
}

bool Decompiler::tryLoop(u32& w, u32 to, std::vector<Statement>& out, int depth) {
    // The last Jump back to w from inside (w, to).
    const auto& jumps = jumpsByTarget[currentFunction];
    auto hi = std::lower_bound(jumps.begin(), jumps.end(), std::make_pair(w, to));
    if (hi == jumps.begin())
        return false;
    --hi;
    if (hi->first != w || hi->second <= w)
        return false;
    const u32 L = hi->second;
    const u32 loopEnd = L + 2;

    NodePtr condition;
    u32 bodyStart = w;
    {
        NodeStack fresh;
        u32 p = w;
        while (p < L) {
            if (p != w && isJumpTarget(p))
                break;
            const Instruction& in = instructionAtWord(p);
            const u32 o = in.opcode;
            if (o == op(Opcode::Return0) || o == op(Opcode::Return) || o == op(Opcode::Jump) || o == op(Opcode::JumpIf))
                break;
            if (o == op(Opcode::JumpIfNot)) {
                if (in.operand1 == loopEnd && fresh.size() == 1 && fresh.back()->kind != Address) {
                    condition = fresh.back();
                    bodyStart = p + 2;
                }
                break;
            }
            execute(currentFunction, in, fresh);
            p += in.length;
        }
    }
    RegionContext inner;
    inner.breakTarget = loopEnd;
    inner.hasBreak = true;
    inner.continueTarget = w;
    inner.hasContinue = true;
    Statement loop;
    loop.kind = LoopStmt;
    loop.expression = condition;
    structure(bodyStart, L, inner, loop.body, nullptr, nullptr, depth + 1);
    out.push_back(std::move(loop));
    w = loopEnd;
    return true;
}

bool Decompiler::trySwitch(u32& w, u32 to, const Instruction& in, const NodePtr& condition,
                           const RegionContext& context, NodeStack& stack, std::vector<Statement>& out, int depth) {
    auto isCaseTest = [](const Node& c, const Node* x) {
        if (c.kind != Binary || c.value != static_cast<i32>(op(Opcode::IntEq)))
            return false;
        const Node& left = *c.operands[0];
        if (left.kind != Variable)
            return false;
        return x == nullptr || (left.global == x->global && left.index == x->index);
    };
    if (!isCaseTest(*condition, nullptr))
        return false;
    const Node& x = *condition->operands[0];
    if (stack.empty())
        return false;
    const Node& top = *stack.back();
    if (top.kind != Assign || top.value != static_cast<i32>(op(Opcode::StoreInt)))
        return false;
    const Node& target = *top.operands[0];
    if (target.elementAddress || target.global != x.global || target.index != x.index)
        return false;

    std::vector<std::pair<NodePtr, u32>> cases = {{condition->operands[1], in.operand1}};
    u32 P = w + in.length;
    if (P >= to)
        return false;
    {
        NodeStack fresh;
        while (P < to) {
            if (isJumpTarget(P))
                break;
            const Instruction& next = instructionAtWord(P);
            const u32 o = next.opcode;
            if (o == op(Opcode::Return0) || o == op(Opcode::Return) || o == op(Opcode::Jump) ||
                o == op(Opcode::JumpIfNot))
                break;
            if (o == op(Opcode::JumpIf)) {
                if (fresh.size() == 1 && isCaseTest(*fresh.back(), &x)) {
                    cases.emplace_back(fresh.back()->operands[1], next.operand1);
                    P = next.position + next.length;
                    fresh.clear();
                    continue;
                }
                break;
            }
            execute(currentFunction, next, fresh);
            P += next.length;
        }
    }
    if (P >= to || isJumpTarget(P))
        return false;
    const Instruction& jump = instructionAtWord(P);
    if (jump.opcode != op(Opcode::Jump))
        return false;
    const u32 D = jump.operand1;
    const u32 bodyStart = P + jump.length;
    if (D < bodyStart || D > to)
        return false;
    u32 E = D;
    for (const auto& c : cases) {
        if (c.second < bodyStart || c.second > to)
            return false;
        E = std::max(E, c.second);
    }
    // Widen over jumps out of the body. E only grows, so one sweep in
    // position order reaches the fixed point that repeated passes would.
    const auto& byPosition = jumpsByPosition[currentFunction];
    for (auto it = std::lower_bound(byPosition.begin(), byPosition.end(), std::make_pair(bodyStart, u32{0}));
         it != byPosition.end() && it->first < E; ++it) {
        const u32 t = it->second;
        if (t > E && t <= to && !(context.hasBreak && t == context.breakTarget) &&
            !(context.hasContinue && t == context.continueTarget))
            E = t;
    }
    for (std::size_t i = 1; i < cases.size(); ++i)
        if (cases[i].second < cases[i - 1].second)
            return false;

    PendingLabels pending;
    std::set<u32> caseWords;
    for (const auto& c : cases) {
        Statement s;
        s.kind = CaseStmt;
        s.expression = c.first;
        pending.emplace(c.second, std::move(s));
        caseWords.insert(c.second);
    }
    if (D != E) {
        Statement s;
        s.kind = DefaultStmt;
        pending.emplace(D, std::move(s));
        caseWords.insert(D);
    }
    NodePtr assign = std::move(stack.back());
    stack.pop_back();
    flushStack(stack, out);

    Statement sw;
    sw.kind = SwitchStmt;
    sw.expression = assign->operands[1];
    sw.switchGlobal = x.global;
    sw.switchIndex = static_cast<u32>(x.index);
    RegionContext inner;
    inner.breakTarget = E;
    inner.hasBreak = true;
    inner.continueTarget = context.continueTarget;
    inner.hasContinue = context.hasContinue;
    inner.caseTargets = &caseWords;
    std::size_t placed = 0;
    structure(bodyStart, E, inner, sw.body, &pending, &placed, depth + 1);
    if (placed != pending.size())
        throw Failure("a switch's case labels aren't all at its top level");
    out.push_back(std::move(sw));
    w = E;
    return true;
}

void Decompiler::structure(u32 from, u32 to, RegionContext context, std::vector<Statement>& out, PendingLabels* pending,
                           std::size_t* placed, int depth) {
    if (depth > kMaxStatementDepth)
        throw Failure("statements nest too deeply");
    NodeStack stack;
    RegionContext inner = context;
    inner.caseTargets = nullptr;
    auto copyPending = [&](u32 word) {
        if (!pending)
            return;
        auto range = pending->equal_range(word);
        for (auto it = range.first; it != range.second; ++it) {
            out.push_back(it->second);
            ++*placed;
        }
    };
    u32 w = from;
    while (w < to) {
        if (isJumpTarget(w)) {
            flushStack(stack, out);
            copyPending(w);
            placeLabel(w, out);
            if (tryLoop(w, to, out, depth))
                continue;
        } else if (pending && pending->count(w)) {
            flushStack(stack, out);
            copyPending(w);
        }
        const Instruction& in = instructionAtWord(w);
        const u32 o = in.opcode;
        if (o == op(Opcode::Jump)) {
            flushStack(stack, out);
            Statement s;
            const u32 t = in.operand1;
            if (context.hasBreak && t == context.breakTarget) {
                s.kind = BreakStmt;
            } else if (context.hasContinue && t == context.continueTarget) {
                s.kind = ContinueStmt;
            } else {
                s.kind = GotoStmt;
                s.target = t;
            }
            out.push_back(std::move(s));
            w += in.length;
        } else if (o == op(Opcode::JumpIf)) {
            NodePtr c = popValue(stack);
            if (trySwitch(w, to, in, c, context, stack, out, depth))
                continue;
            flushStack(stack, out);
            Statement s;
            s.kind = GotoIfStmt;
            s.expression = c;
            s.target = in.operand1;
            out.push_back(std::move(s));
            w += in.length;
        } else if (o == op(Opcode::JumpIfNot)) {
            NodePtr c = popValue(stack);
            flushStack(stack, out);
            const u32 thenStart = w + in.length;
            const u32 T = in.operand1;
            if (thenStart <= T && T <= to) {
                Statement s;
                s.kind = IfStmt;
                s.expression = c;
                bool withElse = false;
                u32 J = 0;
                u32 E = 0;
                if (thenStart < T) {
                    const std::size_t idx = instructionAt[currentFunction].at(T);
                    const Instruction& j = instructions[currentFunction].at(idx - 1);
                    if (j.opcode == op(Opcode::Jump) && j.position >= thenStart && j.operand1 > T && j.operand1 <= to) {
                        E = j.operand1;
                        J = j.position;
                        withElse = true;
                        if (context.caseTargets) {
                            auto k = context.caseTargets->lower_bound(T);
                            if (k != context.caseTargets->end() && *k <= E &&
                                !(*k == E && !(context.hasBreak && E == context.breakTarget)))
                                withElse = false;
                        }
                    }
                }
                if (withElse) {
                    structure(thenStart, J, inner, s.body, nullptr, nullptr, depth + 1);
                    s.hasElse = 1;
                    structure(T, E, inner, s.elseBody, nullptr, nullptr, depth + 1);
                    w = E;
                } else {
                    structure(thenStart, T, inner, s.body, nullptr, nullptr, depth + 1);
                    if (!s.body.empty() && s.body.back().kind == GotoStmt && s.body.back().target == T) {
                        s.body.pop_back();
                        s.hasElse = 1;
                    }
                    w = T;
                }
                out.push_back(std::move(s));
            } else {
                Statement s;
                s.kind = GotoIfNotStmt;
                s.expression = c;
                s.target = T;
                out.push_back(std::move(s));
                w = thenStart;
            }
        } else if (o == op(Opcode::Return0)) {
            Statement s;
            s.kind = ReturnStmt;
            if (program->functions[currentFunction].resultWords != 0)
                s.expression = popValue(stack);
            flushStack(stack, out);
            out.push_back(std::move(s));
            w += in.length;
        } else if (o == op(Opcode::Return)) {
            throw Failure("Return inside a region");
        } else {
            execute(currentFunction, in, stack);
            w += in.length;
        }
    }
    flushStack(stack, out);
    copyPending(to);
}

void Decompiler::findSwitchTemporaries(const std::vector<Statement>& body) {
    switchTemporaries.clear();
    switchTemporariesHidden = false;
    std::vector<const Statement*> switches;
    collectSwitches(body, switches);
    if (switches.empty())
        return;
    const ScriptFunction& fn = program->functions[currentFunction];
    std::vector<u32> listed;
    std::set<u32> seen;
    for (const Statement* s : switches) {
        if (s->switchGlobal || s->switchIndex < fn.argumentWords || !seen.insert(s->switchIndex).second)
            return;
        listed.push_back(s->switchIndex);
    }
    std::unordered_map<u32, std::size_t> loads;
    for (const Instruction& in : instructions[currentFunction])
        if ((in.opcode == op(Opcode::LoadVarInt) || in.opcode == op(Opcode::LoadVarFloat) ||
             in.opcode == op(Opcode::LoadVarPtr)) &&
            in.operand1 == 0 && seen.count(in.operand2))
            ++loads[in.operand2];
    for (const Statement* s : switches) {
        std::size_t cases = 0;
        for (const Statement& c : s->body)
            if (c.kind == CaseStmt)
                ++cases;
        if (loads[s->switchIndex] != cases + 1)
            return;
    }
    std::vector<u32> sequence;
    for (u32 j = 0; j < fn.symbolSizes.size(); ++j)
        if (!seen.count(j))
            sequence.push_back(j);
    sequence.insert(sequence.end(), listed.begin(), listed.end());
    for (std::size_t i = 0; i < sequence.size(); ++i)
        if (sequence[i] != i)
            return;
    switchTemporariesHidden = true;
    switchTemporaries = seen;
}

void Decompiler::collectGotoTargets(const std::vector<Statement>& statements) {
    for (const Statement& s : statements) {
        if (s.kind == GotoStmt || s.kind == GotoIfStmt || s.kind == GotoIfNotStmt)
            gotoTargets.insert(s.target);
        collectGotoTargets(s.body);
        collectGotoTargets(s.elseBody);
    }
}

// ------------------------------------------------------------ text

std::string Decompiler::constantText(const Node& node) const {
    if (node.kind == IntConstant) {
        if (node.value >= 0)
            return std::to_string(node.value);
        return fmt::format("0x{:08X}", static_cast<u32>(node.value));
    }
    if (node.kind == FloatConstant) {
        const auto bits = static_cast<u32>(node.value);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if ((bits & 0x80000000u) || std::isinf(f) || std::isnan(f))
            throw Failure("a float constant that can't be written as a literal");
        std::array<char, 64> buf{};
        auto res = std::to_chars(buf.data(), buf.data() + buf.size(), f);
        std::string text(buf.data(), res.ptr);
        if (text.find('.') == std::string::npos) {
            const auto e = text.find_first_of("eE");
            if (e == std::string::npos)
                text += ".0";
            else
                text.insert(e, ".0");
        }
        return text;
    }
    return quoteString(program->strings.at(static_cast<u32>(node.value)));
}

std::string Decompiler::variableName(bool global, i32 index) const {
    if (!global && index < 0)
        return "object." + objectVarNames[static_cast<std::size_t>(objectNumber(index))];
    if (global)
        return globalNames[static_cast<std::size_t>(index)];
    return localNames[currentFunction][static_cast<std::size_t>(index)];
}

std::string Decompiler::objectVariableDeclarations() const {
    std::string out;
    const auto& sizes = program->functions[0].symbolSizes;
    for (std::size_t k = objectVarOneSpare ? 2 : 1; k < sizes.size(); ++k) {
        out += typeText(objectVarTypes[k]) + " object." + objectVarNames[k];
        if (sizes[k] > 1)
            out += "[" + std::to_string(sizes[k]) + "]";
        out += ";\n";
    }
    return out;
}

std::string Decompiler::functionNameText(std::size_t f) const {
    const std::string& name = program->functions[f].name;
    return isUsableName(name) ? name : quoteString(name);
}

std::string Decompiler::expressionText(const Node& x, int minimum) const {
    switch (x.kind) {
        case IntConstant:
        case FloatConstant:
        case StringConstant:
            return constantText(x);
        case Variable:
            return variableName(x.global, x.index);
        case Element:
            return variableName(x.global, x.index) + "[" + expressionText(*x.operands.at(0), 0) + "]";
        case Address: {
            std::string t = variableName(x.global, x.index);
            if (x.elementAddress)
                t += "[" + expressionText(*x.operands.at(0), 0) + "]";
            return t;
        }
        case Call: {
            std::string callee;
            const Builtin* builtin = nullptr;
            if (x.scriptCall) {
                callee = functionNameText(static_cast<u32>(x.value));
            } else {
                builtin = &builtinAt(static_cast<u32>(x.value));
                callee = std::string(builtin->name);
                // Under its table name the call would reach a script function of that name.
                auto placeholder = placeholderBuiltinName(static_cast<u32>(x.value));
                if (placeholder && program->findFunction(builtin->name))
                    callee = std::string(*placeholder);
            }
            std::string t = callee + "(";
            for (std::size_t i = 0; i < x.operands.size(); ++i) {
                if (i > 0)
                    t += ", ";
                const Node& a = *x.operands[i];
                if (builtin && i < builtin->arguments.size() && builtin->arguments[i] == Type::Function) {
                    if (a.kind != IntConstant || a.value < 2 ||
                        static_cast<std::size_t>(a.value) >= program->functions.size())
                        throw Failure("a function argument that isn't a function");
                    t += functionNameText(static_cast<std::size_t>(a.value));
                } else {
                    t += expressionText(a, 0);
                }
            }
            return t + ")";
        }
        case Unary: {
            const auto o = static_cast<u32>(x.value);
            const char* prefix = o == op(Opcode::BoolNot) ? "!" : o == op(Opcode::IntNot) ? "~" : "-";
            const Node& a = *x.operands.at(0);
            std::string inner = expressionText(a, 0);
            if (a.kind == Address || a.kind == Unary || a.kind == Binary || a.kind == Assign)
                inner = "(" + inner + ")";
            return prefix + inner;
        }
        case Binary: {
            const BinaryOperator* row = binaryRow(static_cast<u32>(x.value));
            const int p = row ? row->precedence : 0;
            std::string text = expressionText(*x.operands.at(0), p) + " " + (row ? std::string(row->text) : "?") + " " +
                               expressionText(*x.operands.at(1), p + 1);
            if (p < minimum)
                text = "(" + text + ")";
            return text;
        }
        case Assign:
            return "(" + assignmentText(x) + ")";
        default:
            return "?";
    }
}

std::string Decompiler::assignmentText(const Node& x) const {
    const AssignOperator* row = assignRow(static_cast<u32>(x.value));
    return expressionText(*x.operands.at(0), 0) + " " + (row ? std::string(row->text) : "?") + " " +
           expressionText(*x.operands.at(1), 0);
}

std::string Decompiler::statementExpressionText(const Node& x) const {
    if (x.kind == StringConstant)
        return "(" + constantText(x) + ")";
    if (x.kind == Assign)
        return assignmentText(x);
    return expressionText(x, 0);
}

void Decompiler::appendGlobalDeclaration(std::string& out, const std::vector<u32>& sizes, u32 g,
                                         const Node* init) const {
    out += typeText(globalTypes[g]) + " " + globalNames[g];
    if (sizes[g] >= 2)
        out += "[" + std::to_string(sizes[g]) + "]";
    if (init)
        out += " = " + expressionText(*init, 0);
    out += ";\n";
}

std::string Decompiler::functionHeader(std::size_t f) const {
    const ScriptFunction& fn = program->functions[f];
    std::string t = typeText(resultTypes[f]) + " " + functionNameText(f) + "(";
    for (u32 i = 0; i < fn.argumentWords; ++i) {
        if (i > 0)
            t += ", ";
        t += typeText(localTypes[f][i]) + " " + localNames[f][i];
    }
    return t + ")";
}

bool Decompiler::loopIsFor(const Statement& loop) const {
    if (containsContinue(loop.body))
        return false; // a continue would jump past the step
    for (auto it = loop.body.rbegin(); it != loop.body.rend(); ++it) {
        if (isUnnamedLabel(*it))
            continue;
        return it->kind == ExpressionStmt && it->expression && it->expression->kind == Assign;
    }
    return false;
}

void Decompiler::writeLoop(const Statement& loop, const Statement* init, int depth, std::string& out) const {
    const std::string indent(static_cast<std::size_t>(4 * depth), ' ');
    if (loopIsFor(loop)) {
        std::size_t step = loop.body.size();
        while (step-- > 0)
            if (!isUnnamedLabel(loop.body[step]))
                break;
        out += indent + "for (" + (init ? statementExpressionText(*init->expression) : std::string()) + "; " +
               (loop.expression ? expressionText(*loop.expression, 0) : std::string()) + "; " +
               statementExpressionText(*loop.body[step].expression) + ") {\n";
        std::vector<Statement> rest;
        rest.reserve(loop.body.size());
        for (std::size_t i = 0; i < loop.body.size(); ++i)
            if (i != step)
                rest.push_back(loop.body[i]);
        writeStatements(rest, depth + 1, out);
    } else {
        if (loop.expression)
            out += indent + "while (" + expressionText(*loop.expression, 0) + ") {\n";
        else
            out += indent + "for (;;) {\n";
        writeStatements(loop.body, depth + 1, out);
    }
    out += indent + "}\n";
}

void Decompiler::writeStatements(const std::vector<Statement>& list, int depth, std::string& out) const {
    const std::string indent(static_cast<std::size_t>(4 * depth), ' ');
    const std::string labelIndent(static_cast<std::size_t>(depth > 0 ? 4 * (depth - 1) : 0), ' ');
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Statement& s = list[i];
        switch (s.kind) {
            case ExpressionStmt: {
                if (s.expression->kind == Assign) {
                    std::size_t j = i + 1;
                    while (j < list.size() && isUnnamedLabel(list[j]))
                        ++j;
                    if (j < list.size() && list[j].kind == LoopStmt && loopIsFor(list[j])) {
                        writeLoop(list[j], &s, depth, out);
                        i = j;
                        break;
                    }
                }
                out += indent + statementExpressionText(*s.expression) + ";\n";
                break;
            }
            case IfStmt: {
                out += indent + "if (" + expressionText(*s.expression, 0) + ") {\n";
                writeStatements(s.body, depth + 1, out);
                const Statement* current = &s;
                while (current->hasElse) {
                    const Statement* only = nullptr;
                    std::size_t visible = 0;
                    for (const Statement& e : current->elseBody)
                        if (!isUnnamedLabel(e)) {
                            ++visible;
                            only = &e;
                        }
                    if (visible == 1 && only->kind == IfStmt) {
                        current = only;
                        out += indent + "} else if (" + expressionText(*current->expression, 0) + ") {\n";
                        writeStatements(current->body, depth + 1, out);
                        continue;
                    }
                    out += indent + "} else {\n";
                    writeStatements(current->elseBody, depth + 1, out);
                    break;
                }
                out += indent + "}\n";
                break;
            }
            case LoopStmt:
                writeLoop(s, nullptr, depth, out);
                break;
            case SwitchStmt: {
                std::string head = expressionText(*s.expression, 0);
                if (!switchTemporariesHidden)
                    head = variableName(s.switchGlobal, static_cast<i32>(s.switchIndex)) + " = " + head;
                out += indent + "switch (" + head + ") {\n";
                writeStatements(s.body, depth + 1, out);
                out += indent + "}\n";
                break;
            }
            case BreakStmt:
                out += indent + "break;\n";
                break;
            case ContinueStmt:
                out += indent + "continue;\n";
                break;
            case ReturnStmt:
                if (s.expression)
                    out += indent + "return " + expressionText(*s.expression, 0) + ";\n";
                else
                    out += indent + "return;\n";
                break;
            case GotoStmt:
                out += indent + "goto " + labelName(s.target) + ";\n";
                break;
            case GotoIfStmt:
                out += indent + "__goto_if(" + expressionText(*s.expression, 0) + ", " + labelName(s.target) + ");\n";
                break;
            case GotoIfNotStmt:
                out +=
                    indent + "__goto_ifnot(" + expressionText(*s.expression, 0) + ", " + labelName(s.target) + ");\n";
                break;
            case LabelStmt:
                if (gotoTargets.count(s.target))
                    out += labelIndent + labelName(s.target) + ":\n";
                break;
            case CaseStmt:
                out += labelIndent + "case " + expressionText(*s.expression, 0) + ":\n";
                break;
            case DefaultStmt:
                out += labelIndent + "default:\n";
                break;
            case UnusedStringStmt:
                out += indent + quoteString(program->strings.at(s.target)) + "; // (a string constant no code uses)\n";
                break;
            default:
                break;
        }
    }
}

// ------------------------------------------------------------ driver

std::vector<Initialiser> Decompiler::globalInitialisers() {
    currentFunction = 1;
    NodeStack stack;
    const auto& list = instructions[1];
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        const u32 o = list[i].opcode;
        if (o == op(Opcode::Jump) || o == op(Opcode::JumpIf) || o == op(Opcode::JumpIfNot) ||
            o == op(Opcode::Return0) || o == op(Opcode::Return))
            throw Failure("GLOBAL's code isn't only initialisers");
        execute(1, list[i], stack);
    }
    std::vector<Initialiser> result;
    std::set<u32> seen;
    for (const NodePtr& node : stack) {
        if (node->kind != Assign)
            throw Failure("GLOBAL's code isn't only initialisers");
        const Node& target = *node->operands[0];
        if (!target.global || target.elementAddress || target.index <= 3)
            throw Failure("GLOBAL's code isn't only initialisers");
        const auto g = static_cast<u32>(target.index);
        const u8 t = globalTypes[g];
        const u32 plain = t == 2 ? op(Opcode::StoreFloat) : t == 3 ? op(Opcode::StoreString) : op(Opcode::StoreInt);
        if (static_cast<u32>(node->value) != plain)
            throw Failure("GLOBAL's code isn't only initialisers");
        if (!seen.insert(g).second)
            throw Failure("a global initialised twice");
        result.push_back({g, node->operands[1]});
    }
    return result;
}

std::string Decompiler::functionText(std::size_t f, FunctionOutcome mode) {
    const ScriptFunction& fn = program->functions[f];
    currentFunction = f;
    returnWord = instructions[f].back().position;
    placedLabels.clear();
    gotoTargets.clear();
    std::vector<Statement> list;
    auto unusedStrings = [&](const std::vector<u32>& numbers) {
        for (u32 s : numbers) {
            Statement st;
            st.kind = UnusedStringStmt;
            st.target = s;
            list.push_back(std::move(st));
        }
    };
    unusedStrings(stringsBefore[f]);
    if (mode == Structured) {
        structure(0, returnWord, RegionContext{}, list, nullptr, nullptr, 0);
    } else {
        NodeStack stack;
        const auto& ins = instructions[f];
        for (std::size_t i = 0; i + 1 < ins.size(); ++i) {
            const Instruction& in = ins[i];
            if (jumpTargets[f].count(in.position)) {
                flushStack(stack, list);
                placeLabel(in.position, list);
            }
            const u32 o = in.opcode;
            Statement st;
            if (o == op(Opcode::Jump)) {
                flushStack(stack, list);
                st.kind = GotoStmt;
                st.target = in.operand1;
                list.push_back(std::move(st));
            } else if (o == op(Opcode::JumpIf) || o == op(Opcode::JumpIfNot)) {
                st.expression = popValue(stack);
                flushStack(stack, list);
                st.kind = o == op(Opcode::JumpIf) ? GotoIfStmt : GotoIfNotStmt;
                st.target = in.operand1;
                list.push_back(std::move(st));
            } else if (o == op(Opcode::Return0)) {
                if (fn.resultWords != 0)
                    st.expression = popValue(stack);
                flushStack(stack, list);
                st.kind = ReturnStmt;
                list.push_back(std::move(st));
            } else {
                execute(f, in, stack);
            }
        }
        flushStack(stack, list);
    }
    if (jumpTargets[f].count(returnWord))
        placeLabel(returnWord, list);
    unusedStrings(stringsAfter[f]);
    collectGotoTargets(list);
    for (u32 t : gotoTargets)
        if (!placedLabels.count(t))
            throw Failure("a goto to a place no label can go");
    if (mode == WithGotos) {
        switchTemporariesHidden = false;
        switchTemporaries.clear();
    } else {
        findSwitchTemporaries(list);
    }
    std::string text = functionHeader(f) + "\n{\n";
    for (std::size_t j = fn.argumentWords; j < fn.symbolSizes.size(); ++j) {
        if (switchTemporariesHidden && switchTemporaries.count(static_cast<u32>(j)))
            continue;
        text += "    " + typeText(localTypes[f][j]) + " " + localNames[f][j];
        if (fn.symbolSizes[j] >= 2)
            text += "[" + std::to_string(fn.symbolSizes[j]) + "]";
        text += ";\n";
    }
    writeStatements(list, 1, text);
    text += "}\n";
    return text;
}

bool sameObjectFiles(const Program& a, const Program& b) {
    return writeProgram(a) == writeProgram(b);
}

std::size_t countLines(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

bool isUsableName(std::string_view name) {
    if (name.empty())
        return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0]) && name[0] != '_')
        return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_')
            return false;
    if (isKeyword(name) || name == "GLOBAL")
        return false;
    return !builtinIndex(name).has_value();
}

Decompiled decompile(const Program& program, const DecompileOptions& options) {
    Decompiled result;
    CompileOptions compileOptions;
    compileOptions.allowObjectVariables = true;

    if (options.preferEmbeddedSource) {
        if (auto copy = embeddedSource(program.strings)) {
            // The copy is shown only when it is this script's source: one that
            // compiles to other code would show one script and run another.
            try {
                CompileOptions embedded = compileOptions;
                embedded.embedSource = true;
                CompileResult r = compile(*copy, embedded);
                if (r.program && sameObjectFiles(program, *r.program)) {
                    result.source = std::move(*copy);
                    result.identical = true;
                    return result;
                }
            } catch (const std::exception&) {
                // treated like a copy that doesn't match
            }
            result.notes.emplace_back("the embedded source isn't this script's source");
        }
    }

    const std::size_t n = program.functions.size();
    if (n == 0) {
        result.source = "// (no script)\n";
        result.identical = program.strings.empty();
        return result;
    }

    auto decompiler = std::make_unique<Decompiler>();
    Decompiler& d = *decompiler;
    d.program = &program;
    d.debugInfo = options.debugInfo;
    try {
        d.analyseProgram();
    } catch (const std::exception& e) {
        result.notes.emplace_back(e.what());
        return result;
    }

    std::vector<FunctionOutcome> mode(n, Structured);
    std::vector<std::string> failure(n);
    auto moveOn = [&](std::size_t f) {
        if (mode[f] != Failed)
            mode[f] = static_cast<FunctionOutcome>(mode[f] + 1);
    };

    try {
        for (int pass = 0; pass < 3; ++pass) {
            std::string text = "// Decompiled by QoR Core.\n";
            if (d.objectIsInt)
                text += "//@ignore_object_type\n";
            if (d.rawObjectVars)
                text += "//@raw_object_vars\n";

            const std::vector<Initialiser> inits = d.globalInitialisers();
            const auto& sizes = program.functions[1].symbolSizes;
            const bool slotsKnown = d.initialiserSlots.size() == inits.size();
            auto slotOf = [&](std::size_t j) { return slotsKnown ? d.initialiserSlots[j] : std::size_t{0}; };
            std::string declarations;
            u32 cursor = 4;
            for (std::size_t j = 0; j < inits.size(); ++j) {
                if (slotOf(j) != 0)
                    continue;
                const Initialiser& init = inits[j];
                if (init.global >= cursor) {
                    for (; cursor < init.global; ++cursor)
                        d.appendGlobalDeclaration(declarations, sizes, cursor, nullptr);
                    cursor = init.global + 1;
                }
                d.appendGlobalDeclaration(declarations, sizes, init.global, init.value.get());
            }
            for (; cursor < sizes.size(); ++cursor)
                d.appendGlobalDeclaration(declarations, sizes, cursor, nullptr);
            text += "\n" + declarations;
            const std::string objectVars = d.objectVariableDeclarations();
            if (!objectVars.empty())
                text += "\n" + objectVars;
            if (d.functionsReordered) {
                text += "\n";
                for (std::size_t f = 2; f < n; ++f)
                    text += d.functionHeader(f) + ";\n";
            }

            d.functionLines.clear();
            std::size_t lines = countLines(text);
            auto appendPiece = [&](const std::string& piece, std::size_t owner) {
                text += "\n";
                ++lines;
                d.functionLines.emplace_back(static_cast<u32>(lines + 1), owner);
                text += piece;
                lines += countLines(piece);
            };
            // An initialiser whose strings follow a function's prints after
            // that function, as a repeated declaration of its global, so that
            // the recompile hands out the same string numbers.
            auto appendLateInitialisers = [&](std::size_t slot) {
                std::string decls;
                for (std::size_t j = 0; j < inits.size(); ++j)
                    if (slot != 0 && slotOf(j) == slot)
                        d.appendGlobalDeclaration(decls, sizes, inits[j].global, inits[j].value.get());
                if (!decls.empty())
                    appendPiece(decls, 1);
            };
            for (std::size_t i = 0; i < d.functionOrder.size(); ++i) {
                appendLateInitialisers(i);
                const std::size_t f = d.functionOrder[i];
                std::string piece;
                while (mode[f] != Failed) {
                    try {
                        piece = d.functionText(f, mode[f]);
                        break;
                    } catch (const std::exception& e) {
                        failure[f] = e.what();
                        moveOn(f);
                    }
                }
                if (mode[f] == Failed)
                    piece = d.functionHeader(f) + "\n{\n    // (couldn't be decompiled: " + failure[f] + ")\n}\n";
                appendPiece(piece, f);
            }
            appendLateInitialisers(d.functionOrder.size());
            result.source = text;

            const CompileResult r = compile(result.source, compileOptions);
            bool retry = false;
            if (!r.program) {
                for (const Problem& problem : r.problems) {
                    if (problem.severity != Severity::Error)
                        continue;
                    std::size_t f = 0;
                    auto it = std::upper_bound(
                        d.functionLines.begin(), d.functionLines.end(), problem.pos.line,
                        [](u32 line, const std::pair<u32, std::size_t>& entry) { return line < entry.first; });
                    if (it != d.functionLines.begin())
                        f = std::prev(it)->second;
                    if (f >= 2) {
                        if (mode[f] == Failed)
                            continue;
                        failure[f] = "doesn't compile: " + problem.message;
                        moveOn(f);
                        retry = true;
                    } else {
                        result.notes.push_back("doesn't compile: " + formatProblem(problem, "decompiled"));
                    }
                }
            } else {
                const Program& made = *r.program;
                if (made.strings != program.strings)
                    result.notes.emplace_back("the string constants differ");
                if (made.functions.size() != n) {
                    result.notes.emplace_back("the function count differs");
                } else {
                    for (std::size_t f = 0; f < n; ++f) {
                        std::string diff = compareFunctions(program.functions[f], made.functions[f]);
                        if (diff.empty())
                            continue;
                        if (f < 2) {
                            result.notes.push_back(
                                fmt::format("{} (function {}): {}", program.functions[f].name, f, diff));
                        } else if (mode[f] != Failed) {
                            failure[f] = std::move(diff);
                            moveOn(f);
                            retry = true;
                        }
                    }
                    if (!retry)
                        result.identical = sameObjectFiles(program, made);
                }
            }
            if (!retry)
                break;
        }
    } catch (const std::exception& e) {
        result.notes.emplace_back(e.what());
        return result;
    }

    for (std::size_t f = 2; f < n; ++f)
        if (mode[f] != Structured && !failure[f].empty())
            result.notes.push_back(program.functions[f].name + ": " +
                                   (mode[f] == WithGotos ? "gotos: " : "different: ") + failure[f]);
    return result;
}

} // namespace qor::script

#pragma once
// The state of one compile of a map script after parsing: the symbol tables,
// the code being generated, and what the program-wide warnings read. One
// Compiler lives for one call of compile() and compileProgram runs once on it.

#include "script/compile_result.h"
#include "script/debug_info.h"
#include "script/problems.h"
#include "script/program.h"
#include "script/reference_checks.h"
#include "script/syntax_tree.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

struct GlobalSymbol {
    std::int32_t index = 0;
    std::uint8_t type = 1;
    std::uint32_t size = 1;
    SourcePos pos;
    bool builtin = false; // self, other, true or false
};

struct ObjectVariable {
    std::int32_t index = 0;
    std::uint8_t type = 1;
    std::uint32_t size = 1;
    SourcePos pos;
};

struct FunctionSymbol {
    std::int32_t index = 0;
    std::uint8_t returnType = 0;
    std::vector<Param> parameters;
    SourcePos pos;
    bool defined = false;
};

struct LocalSymbol {
    std::int32_t index = 0;
    std::uint8_t type = 1;
    std::uint32_t size = 1;
};

using Scope = std::map<std::string, LocalSymbol, std::less<>>;

// A script function handed to a timer builtin, which calls it with no object.
struct TimerCall {
    std::string builtin;
    SourcePos pos;
    std::string function;
};

struct VariableRef {
    std::uint8_t found = 0;
    std::uint8_t global = 0;
    std::uint8_t languageName = 0;
    std::int32_t index = 0;
    std::uint8_t type = 1;
    std::uint32_t size = 1;
    std::uint8_t objectVar = 0;
    std::string name; // as messages show it: "object." + name for an object variable
};

// One read or store of a local string scalar, in code order.
struct StringUse {
    std::uint32_t codeIndex = 0;
    std::int32_t local = 0;
    std::uint8_t isWrite = 0;
    SourcePos pos;
};

struct LoopContext {
    std::uint8_t isSwitch = 0;
    std::vector<std::uint64_t> breaks;    // operand words of break Jumps
    std::vector<std::uint64_t> continues; // operand words of continue Jumps
};

struct Label {
    std::int32_t address = 0;
    SourcePos pos;
};

struct GotoFixup {
    SourcePos pos;
    std::string label;
    std::uint64_t operand = 0;
};

struct FunctionScope {
    FunctionScope(FunctionSymbol& s, std::string n) : symbol(s), name(std::move(n)) {}

    FunctionSymbol& symbol;
    std::string name;
    std::vector<std::uint32_t> localSizes;
    FunctionDebugInfo debug;
    std::map<std::string, Label, std::less<>> labels;
    std::vector<GotoFixup> gotos;
    std::vector<LoopContext> loops;
    std::set<std::string, std::less<>> labelsUsed;
    std::set<std::int32_t> localsRead;
    std::int32_t waitCounter = -1;
    bool resumable = false;
    std::vector<std::uint64_t> waitResumes;
    std::uint64_t waitsCompiled = 0;
    std::vector<StringUse> stringUses;
    std::set<std::uint32_t> builtStringLocals;
    std::vector<std::uint32_t> code;
};

class Compiler {
public:
    Compiler(std::vector<Problem>& problemList, DebugInfo& debugInfo) : problems(problemList), debug(debugInfo) {}

    // The whole-program stage: declares, compiles, checks and assembles.
    std::optional<Program> compileProgram(std::vector<Decl>& decls, std::string_view source,
                                          const CompileOptions& options);

    // Declarations and scopes.
    void declareLanguageNames();
    void declareFunction(const Decl& decl);
    bool checkNewName(const std::string& name, SourcePos pos, bool inFunction);
    void declareGlobal(const Decl& decl);
    void declareObjectVariable(const Decl& decl);
    std::int32_t declareLocal(const std::string& name, std::uint8_t type, std::uint32_t size, SourcePos pos);
    void checkObjectVariablesAllowed(SourcePos pos, const std::string& name);
    // Counts a variable's words towards the cap of the whole script.
    void addVariableWords(std::uint64_t words, const std::string& shownName, SourcePos pos);

    // Expressions.
    std::uint8_t compileExpr(const Expr& e, std::uint8_t expectedType, bool asStatement);
    void compileIndex(const Expr& e);
    void compileCondition(const Expr& e, std::string_view name);
    std::uint64_t emitJump(std::uint32_t op);
    void emit(std::uint32_t op);
    void emit(std::uint32_t op, std::uint32_t a);
    void emit(std::uint32_t op, std::uint32_t a, std::uint32_t b);
    void patch(std::uint64_t slot) { (*code)[slot] = static_cast<std::uint32_t>(code->size()); }
    VariableRef lookupVariable(const std::string& name);
    VariableRef lookupObjectVariable(const Expr& e);
    void noteRead(const VariableRef& ref);
    std::uint32_t addStringConstant(const Expr& literal);

    // Statements.
    void compileStmt(const Stmt& s);
    void compileScoped(const Stmt& s);

    // Pitfall checks.
    void checkKeptBuiltString(const Expr& e, const std::string& name, SourcePos pos);
    void checkReservedSlotStore(const VariableRef& ref, SourcePos pos);
    void checkNameReferences(const Expr& call, std::uint32_t builtin);
    void checkFunctionArgument(const std::string& name, const FunctionSymbol& f, SourcePos pos);

    // Program-wide warnings.
    void warnProgramWide(const CompileOptions& options);
    void warnUnusedLocals(const FunctionScope& scope);
    std::optional<std::string> findObjectVariableUse(const std::string& start);

    std::vector<Problem>& problems;
    bool objectIsInt = false;
    DebugInfo& debug;
    std::vector<std::string> strings;
    std::map<std::string, GlobalSymbol, std::less<>> globals;
    std::vector<std::uint32_t> globalSizes;
    std::set<std::int32_t> initialisedGlobals;
    std::vector<std::uint32_t> globalInitCode;
    std::map<std::string, FunctionSymbol, std::less<>> functions;
    std::vector<std::string> functionNames;
    std::vector<ScriptFunction> compiled;
    std::vector<std::uint32_t>* code = nullptr;
    FunctionScope* function = nullptr;
    std::vector<Scope> scopes;
    bool returnedValue = false;
    bool rawObjectVars = false;
    bool objectVarsAllowed = false;
    bool objectVarErrorGiven = false;
    std::map<std::string, ObjectVariable, std::less<>> objectVariables;
    std::vector<std::uint32_t> objectVarSizes{0};
    bool checkAsMap = false;
    const MapNameReferences* nameRefs = nullptr;
    // The compile's name checks, each name's answer kept (set with nameRefs).
    std::optional<ReferenceChecks> referenceChecks;
    std::set<std::int32_t> objectVarsRead;
    std::map<std::string, std::string, std::less<>> firstObjectVarUse;
    std::map<std::string, std::vector<std::string>, std::less<>> callees;
    std::vector<TimerCall> timerCalls;
    std::set<std::int32_t> globalsRead;
    std::set<std::string, std::less<>> referencedFunctions;
    std::int32_t currentBuiltin = 0;
    bool currentBuiltinSet = false;
    std::uint64_t variableWords = 0;
    bool variableWordsErrorGiven = false;

private:
    void compileGlobalInit(const Decl& decl, const GlobalSymbol& g);
    void compileBody(const Decl& decl, FunctionSymbol& symbol);
    void compileSwitch(const Stmt& s);
    std::uint8_t compileName(const Expr& e, std::uint8_t expectedType);
    std::uint8_t compileIndexRead(const Expr& e);
    std::uint8_t compileCall(const Expr& e, bool asStatement);
    std::uint8_t compileAssert(const Expr& e, bool asStatement);
    std::uint8_t compileWait(const Expr& e, bool asStatement);
    std::uint8_t compileUnary(const Expr& e, std::uint8_t expectedType);
    std::uint8_t compileBinary(const Expr& e);
    std::uint8_t compileAssign(const Expr& e);
    std::uint8_t compileFunctionName(const std::string& name, SourcePos pos);
    void addGotoFixup(const Stmt& s);
    std::uint8_t declaredType(std::uint8_t type) const { return objectIsInt && type == 4 ? 1 : type; }
};

// Whether the expression makes a string at run time (+ on strings, +=,
// IntToString, FloatToString), looking through chains of assignments.
bool isBuiltString(const Expr& e);
void noteStringUse(FunctionScope* scope, bool enabled, const VariableRef& ref, std::uint32_t codeIndex, bool isWrite,
                   SourcePos pos);
// The OB-201 analysis of one body: a local given a built string that a call
// can read before it sets it.
void checkBuiltStringLocals(Compiler& compiler, const FunctionScope& scope, const std::vector<std::uint32_t>& code,
                            std::size_t parameters);
// Calls of Wait (not written as a string) in a tree.
std::uint64_t countWaits(const Expr& e);
std::uint64_t countWaits(const Stmt& s);
// MapInitialize, MapEntry, MapExit, MapShutdown and PlayerDeath, and names that begin with one.
bool isEntryPoint(std::string_view name);
void layoutSymbols(ScriptFunction& f, const std::vector<std::uint32_t>& sizes);

} // namespace qor::script

// The whole-program stage: declares everything, compiles the global
// initialisers and the bodies, runs the program-wide checks and assembles,
// verifies and reads back the compiled script.

#include "qor/script/builtin_table.h"
#include "script/compile.h"
#include "script/compiler.h"
#include "script/instruction_set.h"
#include "script/object_file.h"
#include "script/verifier.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

namespace qor::script {

namespace {

constexpr std::uint32_t op(Opcode o) {
    return opcodeWord(o);
}

} // namespace

std::uint64_t countWaits(const Expr& e) {
    std::uint64_t n = e.kind == ExprKind::Call && e.text == "Wait" && !e.calleeIsString ? 1 : 0;
    for (const auto& child : e.children)
        n += countWaits(*child);
    return n;
}

std::uint64_t countWaits(const Stmt& s) {
    std::uint64_t n = s.expr ? countWaits(*s.expr) : 0;
    for (const auto& item : s.items)
        n += countWaits(*item);
    for (const Stmt* sub : {s.s1.get(), s.s2.get(), s.s3.get()})
        if (sub)
            n += countWaits(*sub);
    return n;
}

void Compiler::compileGlobalInit(const Decl& decl, const GlobalSymbol& g) {
    code = &globalInitCode;
    function = nullptr;
    const auto start = static_cast<std::uint32_t>(globalInitCode.size());
    emit(op(Opcode::LoadVarPtr), 1, static_cast<std::uint32_t>(g.index));
    const std::uint8_t type = g.type;
    const std::uint8_t t = compileExpr(*decl.init, type, false);
    if (t != 0 && t != type)
        addError(problems, decl.init->pos,
                 "can't initialise the " + std::string(typeName(static_cast<Type>(type))) + " " + decl.name +
                     " with a " + std::string(typeName(static_cast<Type>(t))));
    if (type == 2) {
        emit(op(Opcode::StoreFloat));
    } else if (type == 3) {
        emit(op(Opcode::StoreString));
        checkKeptBuiltString(*decl.init, decl.name, decl.init->pos);
    } else {
        emit(op(Opcode::StoreInt));
    }
    debug.globalInits.push_back(GlobalInit{static_cast<std::uint32_t>(g.index), start,
                                           static_cast<std::uint32_t>(globalInitCode.size()), decl.pos.line,
                                           decl.pos.column});
    code = nullptr;
}

void Compiler::compileBody(const Decl& decl, FunctionSymbol& symbol) {
    FunctionScope scope(symbol, decl.name);
    scope.debug.name = decl.name;
    scope.debug.index = static_cast<std::uint32_t>(symbol.index);
    scope.debug.returns = symbol.returnType;
    scope.debug.line = decl.pos.line;
    scope.debug.column = decl.pos.column;
    code = &scope.code;
    function = &scope;
    scopes.clear();
    scopes.emplace_back();
    for (const Param& p : decl.params)
        if (!checkNewName(p.name, p.pos, true))
            declareLocal(p.name, declaredType(p.type), 1, p.pos);

    if (functions.count("Wait") == 0 && decl.name.starts_with("Test") && decl.params.empty() &&
        symbol.returnType == 0) {
        const std::uint64_t waits = countWaits(*decl.body);
        if (waits >= 1) {
            scope.waitCounter = declareLocal("", 1, 1, decl.pos);
            scope.resumable = true;
            for (std::uint64_t k = 1; k <= waits; ++k) {
                emit(op(Opcode::LoadVarInt), 0, static_cast<std::uint32_t>(scope.waitCounter));
                emit(op(Opcode::PushInt), static_cast<std::uint32_t>(k));
                emit(op(Opcode::IntEq));
                scope.waitResumes.push_back(emitJump(op(Opcode::JumpIf)));
            }
            for (std::uint64_t slot : scope.waitResumes)
                patch(slot);
        }
    }

    for (const auto& item : decl.body->items)
        compileStmt(*item);
    scopes.clear();
    emit(op(Opcode::Return));

    for (const GotoFixup& fix : scope.gotos) {
        auto label = scope.labels.find(fix.label);
        if (label != scope.labels.end())
            scope.code[fix.operand] = static_cast<std::uint32_t>(label->second.address);
        else
            addError(problems, fix.pos, "no label " + fix.label + " in " + scope.name);
    }
    for (const auto& [name, label] : scope.labels)
        if (scope.labelsUsed.count(name) == 0)
            addWarning(problems, label.pos, "the label " + name + " is never used");
    if (symbol.returnType != 0 && !returnedValue)
        addWarning(problems, decl.pos, "the function " + decl.name + " never returns a value");
    if (checkAsMap) {
        warnUnusedLocals(scope);
        checkBuiltStringLocals(*this, scope, scope.code, decl.params.size());
    }
    returnedValue = false;

    ScriptFunction f;
    f.name = decl.name;
    f.resultWords = symbol.returnType != 0 ? 1 : 0;
    f.argumentWords = static_cast<std::uint32_t>(decl.params.size());
    layoutSymbols(f, scope.localSizes);
    f.code = std::move(scope.code);
    compiled[static_cast<std::size_t>(symbol.index - 2)] = std::move(f);
    debug.functions.push_back(std::move(scope.debug));
    code = nullptr;
    function = nullptr;
}

std::optional<Program> Compiler::compileProgram(std::vector<Decl>& decls, std::string_view source,
                                                const CompileOptions& options) {
    checkAsMap = options.checkMap;
    nameRefs = options.checkMap ? options.mapNames : nullptr;
    referenceChecks.reset();
    if (nameRefs)
        referenceChecks.emplace(nameRefs->lists);
    objectVarsAllowed = options.allowObjectVariables;
    debug.embeddedSource = options.embedSource;
    if (options.embedSource) {
        std::string kept(kEmbeddedSourceTag);
        kept.append(source);
        strings.push_back(std::move(kept));
    }
    declareLanguageNames();
    for (const Decl& d : decls)
        if (d.kind == DeclKind::Function || d.kind == DeclKind::Prototype)
            declareFunction(d);
    for (const Decl& d : decls) {
        switch (d.kind) {
            case DeclKind::Variable:
                if (d.objectVar)
                    declareObjectVariable(d);
                else
                    declareGlobal(d);
                break;
            case DeclKind::Function: {
                auto f = functions.find(d.name);
                if (f != functions.end())
                    compileBody(d, f->second);
                break;
            }
            case DeclKind::Prototype:
                break;
        }
    }
    for (const auto& [name, f] : functions)
        if (!f.defined)
            addError(problems, f.pos, "the function " + name + " is declared but never defined");
    if (checkAsMap)
        warnProgramWide(options);
    const std::size_t n = strings.size();
    if (n > 1024)
        addError(problems, SourcePos{1, 1},
                 std::to_string(n) + " string constants: the game's string table holds 1024");
    else if (n > 960)
        addWarning(problems, SourcePos{1, 1},
                   std::to_string(n) +
                       " string constants leave few of the game's 1024 strings for the ones made while "
                       "it runs");
    for (const Problem& p : problems)
        if (p.severity == Severity::Error)
            return std::nullopt;

    Program program;
    program.strings = strings;
    ScriptFunction objects;
    objects.name = "GLOBAL";
    layoutSymbols(objects, objectVarSizes);
    objects.code = {op(Opcode::Return)};
    ScriptFunction globalsFunction;
    globalsFunction.name = "GLOBAL";
    layoutSymbols(globalsFunction, globalSizes);
    globalsFunction.code = globalInitCode;
    globalsFunction.code.push_back(op(Opcode::Return));
    program.functions.reserve(functionNames.size() + 2);
    program.functions.push_back(std::move(objects));
    program.functions.push_back(std::move(globalsFunction));
    for (ScriptFunction& f : compiled)
        program.functions.push_back(std::move(f));

    for (std::size_t i = 0; i < program.functions.size(); ++i) {
        if (std::optional<std::string> fault = verify(program, i)) {
            addError(problems, SourcePos{1, 1}, "internal: the code made doesn't check: " + *fault);
            return std::nullopt;
        }
    }
    std::stable_sort(debug.functions.begin(), debug.functions.end(),
                     [](const FunctionDebugInfo& a, const FunctionDebugInfo& b) { return a.index < b.index; });
    try {
        std::vector<std::uint8_t> bytes = writeProgram(program);
        return readProgram(bytes);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        addError(problems, SourcePos{1, 1},
                 std::string("internal: the compiled script doesn't read back: ") + e.what());
        return std::nullopt;
    }
}

} // namespace qor::script

// Declarations and scopes: globals with the names of the language, object
// variables, functions, parameters and locals, and the symbol layout.

#include "qor/script/builtin_table.h"
#include "script/compiler.h"
#include "script/lexer.h"

#include <string>

namespace qor::script {

namespace {

bool isRefusedBuiltinName(std::string_view name) {
    return builtinIndex(name).has_value() && !isPlaceholderNamed(name);
}

} // namespace

void layoutSymbols(ScriptFunction& f, const std::vector<std::uint32_t>& sizes) {
    f.symbolSizes = sizes;
    f.symbolOffsets.assign(sizes.size(), 0);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        f.symbolOffsets[i] = static_cast<std::uint32_t>(sum);
        sum += sizes[i];
    }
    f.localWords = static_cast<std::uint32_t>(sum);
}

void Compiler::addVariableWords(std::uint64_t words, const std::string& shownName, SourcePos pos) {
    variableWords += words;
    // The interpreter sets every variable area aside when it binds a script,
    // and a compiled script past this cap does not read back.
    if (variableWords > kMaxLocalWords && !variableWordsErrorGiven) {
        variableWordsErrorGiven = true;
        addError(problems, pos, "'" + shownName + "' takes the script's variables past 4194304 words");
    }
}

void Compiler::declareLanguageNames() {
    static constexpr std::string_view kNames[4][2] = {
        {"self", "SELF"}, {"other", "OTHER"}, {"true", "TRUE"}, {"false", "FALSE"}};
    for (const auto& names : kNames) {
        GlobalSymbol g;
        g.index = static_cast<std::int32_t>(globalSizes.size());
        g.type = 1;
        g.size = 1;
        g.builtin = true;
        globalSizes.push_back(1);
        variableWords += 1;
        globals.emplace(std::string(names[0]), g);
        globals.emplace(std::string(names[1]), g);
        VariableDebugInfo v;
        v.name = std::string(names[1]);
        v.type = 1;
        v.symbol = static_cast<std::uint32_t>(g.index);
        v.size = 1;
        debug.globals.push_back(std::move(v));
    }
}

bool Compiler::checkNewName(const std::string& name, SourcePos pos, bool inFunction) {
    if (isKeyword(name)) {
        addError(problems, pos, "'" + name + "' is a keyword");
        return true;
    }
    if (isRefusedBuiltinName(name)) {
        addError(problems, pos, "'" + name + "' is a builtin's name");
        return true;
    }
    if (functions.count(name) != 0) {
        addError(problems, pos, "'" + name + "' is a function's name");
        return true;
    }
    if (auto g = globals.find(name); g != globals.end()) {
        if (g->second.builtin)
            addError(problems, pos, "'" + name + "' is a name of the language");
        else
            addError(problems, pos, "'" + name + "' is already a global variable");
        return true;
    }
    if (inFunction) {
        for (const Scope& scope : scopes) {
            if (scope.count(name) != 0) {
                addError(problems, pos, "'" + name + "' is already declared in this function");
                return true;
            }
        }
    }
    return false;
}

void Compiler::declareFunction(const Decl& decl) {
    std::uint8_t result = declaredType(decl.type);
    auto found = functions.find(decl.name);
    if (found == functions.end()) {
        if (decl.name == "GLOBAL") {
            addError(problems, decl.pos, "GLOBAL is the name of the script's own first two functions");
            return;
        }
        if (decl.name.empty() || decl.name.size() > 1023) {
            addError(problems, decl.pos, "a function's name must be 1 to 1023 bytes");
            return;
        }
        if (!decl.nameIsString) {
            if (isRefusedBuiltinName(decl.name)) {
                addError(problems, decl.pos, "'" + decl.name + "' is a builtin's name");
                return;
            }
            if (isKeyword(decl.name)) {
                addError(problems, decl.pos, "'" + decl.name + "' is a keyword");
                return;
            }
        }
        FunctionSymbol f;
        f.index = static_cast<std::int32_t>(functionNames.size() + 2);
        f.returnType = result;
        f.parameters = decl.params;
        f.pos = decl.pos;
        f.defined = decl.kind == DeclKind::Function;
        functions.emplace(decl.name, std::move(f));
        functionNames.push_back(decl.name);
        compiled.emplace_back();
        return;
    }
    FunctionSymbol& f = found->second;
    bool match = f.returnType == result && f.parameters.size() == decl.params.size();
    for (std::size_t i = 0; match && i < decl.params.size(); ++i)
        match = declaredType(f.parameters[i].type) == declaredType(decl.params[i].type);
    if (!match)
        addError(problems, decl.pos, "the function " + decl.name + " doesn't match its earlier declaration");
    if (decl.kind == DeclKind::Function) {
        if (f.defined)
            addError(problems, decl.pos, "the function " + decl.name + " is defined twice");
        f.defined = true;
        f.parameters = decl.params;
    }
}

void Compiler::declareGlobal(const Decl& decl) {
    std::uint8_t type = declaredType(decl.type);
    std::uint32_t size = decl.arrayLength == 0 ? 1 : decl.arrayLength;
    if (auto found = globals.find(decl.name); found != globals.end() && !found->second.builtin) {
        const GlobalSymbol& g = found->second;
        if (g.type != type || g.size != size) {
            addError(problems, decl.pos, "the global " + decl.name + " is declared again with another type");
            return;
        }
        if (decl.init) {
            if (initialisedGlobals.count(g.index) != 0) {
                addError(problems, decl.pos, "the global " + decl.name + " has two initialisers");
                return;
            }
            initialisedGlobals.insert(g.index);
            compileGlobalInit(decl, g);
        }
        return;
    }
    if (checkNewName(decl.name, decl.pos, false))
        return;
    GlobalSymbol g;
    g.index = static_cast<std::int32_t>(globalSizes.size());
    g.type = type;
    g.size = size;
    g.pos = decl.pos;
    globalSizes.push_back(size);
    addVariableWords(size, decl.name, decl.pos);
    const GlobalSymbol& stored = globals.emplace(decl.name, g).first->second;
    VariableDebugInfo v;
    v.name = decl.name;
    v.type = type;
    v.symbol = static_cast<std::uint32_t>(g.index);
    v.size = size;
    v.line = decl.pos.line;
    v.column = decl.pos.column;
    debug.globals.push_back(std::move(v));
    if (decl.init) {
        initialisedGlobals.insert(g.index);
        compileGlobalInit(decl, stored);
    }
}

void Compiler::checkObjectVariablesAllowed(SourcePos pos, const std::string& name) {
    if (objectVarsAllowed)
        return;
    if (!objectVarErrorGiven) {
        objectVarErrorGiven = true;
        addError(problems, pos,
                 "object." + name +
                     ": object variables are a QoR Core-only feature and are off. The original game never gives "
                     "objects their storage and crashes on a script that uses them, so a map with them needs a QoR "
                     "Core server. To allow them: in the map editor, Editor Settings > \"Allow QoR Core-only script "
                     "features (object variables)\"");
    } else {
        addError(problems, pos,
                 "object." + name +
                     ": object variables are off (a QoR Core-only feature; the first error says how to allow them)");
    }
}

void Compiler::declareObjectVariable(const Decl& decl) {
    std::uint8_t type = declaredType(decl.type);
    if (objectVariables.count(decl.name) != 0) {
        addError(problems, decl.pos, "object." + decl.name + " is declared twice");
        return;
    }
    checkObjectVariablesAllowed(decl.pos, decl.name);
    if (objectVariables.empty()) {
        if (objectVarsAllowed)
            addWarning(problems, decl.pos,
                       "object variables work only in QoR Core: GAME.EXE never gives objects their storage, so a "
                       "script that reads or writes one crashes the game there (docs/original_bugs.md)");
        if (!rawObjectVars) {
            objectVarSizes.push_back(1);
            variableWords += 1;
            VariableDebugInfo reserved;
            reserved.type = 1;
            reserved.symbol = 1;
            reserved.size = 1;
            debug.objectVars.push_back(std::move(reserved));
        }
    }
    std::uint32_t size = decl.arrayLength == 0 ? 1 : decl.arrayLength;
    ObjectVariable v;
    v.index = static_cast<std::int32_t>(objectVarSizes.size());
    v.type = type;
    v.size = size;
    v.pos = decl.pos;
    objectVarSizes.push_back(size);
    addVariableWords(size, "object." + decl.name, decl.pos);
    objectVariables.emplace(decl.name, v);
    VariableDebugInfo d;
    d.name = decl.name;
    d.type = type;
    d.symbol = static_cast<std::uint32_t>(v.index);
    d.size = size;
    d.line = decl.pos.line;
    d.column = decl.pos.column;
    debug.objectVars.push_back(std::move(d));
}

std::int32_t Compiler::declareLocal(const std::string& name, std::uint8_t type, std::uint32_t size, SourcePos pos) {
    auto index = static_cast<std::int32_t>(function->localSizes.size());
    function->localSizes.push_back(size);
    addVariableWords(size, name, pos);
    if (!name.empty() && !scopes.empty())
        scopes.back().emplace(name, LocalSymbol{index, type, size});
    VariableDebugInfo v;
    v.name = name;
    v.type = type;
    v.symbol = static_cast<std::uint32_t>(index);
    v.size = size;
    v.line = pos.line;
    v.column = pos.column;
    function->debug.symbols.push_back(std::move(v));
    return index;
}

} // namespace qor::script

// Names for globals, object variables and locals: the debug records' names
// where usable, made-up ones otherwise, never clashing with the language.
#include "script/decompile_internal.h"

#include "qor/script/builtin_table.h"
#include "script/lexer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::script::decompile_detail {

namespace {

// The language's globals in both spellings the compiler knows.
bool isLanguageGlobalName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> names = {"self", "other", "true", "false",
                                                              "SELF", "OTHER", "TRUE", "FALSE"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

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

} // namespace qor::script::decompile_detail

namespace qor::script {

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

} // namespace qor::script

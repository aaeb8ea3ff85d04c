#include "mapedit/script/map_compile.h"

#include "mapedit/document/map_document.h"
#include "mapedit/script/map_name_sets.h"
#include "mapedit/script/script_events.h"
#include "script/compile.h"
#include "script/name_lists.h"
#include "script/object_file.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace qor::mapedit {
namespace {

// The sets of the names that need no game data (effects, classes, dialog
// types, ...): built on first use under the language's thread-safe static
// initialisation, then only read. The compile copies the shared pointers.
const script::NameLists& builtInSets() {
    static const script::NameLists sets = [] {
        script::NameLists lists;
        script::buildNameLists(lists, {});
        return lists;
    }();
    return sets;
}

void warnMissingFunctions(const std::map<std::string, BoundFunction>& bound, script::CompileResult& result) {
    const script::Program& program = *result.program;
    for (const auto& [name, m] : bound) {
        if (program.findFunction(name))
            continue;
        std::string text = m.place + " names the function " + name + ", which the script doesn't define";
        if (m.bindings >= 2)
            text += " (and " + std::to_string(m.bindings - 1) + " more handlers)";
        script::addWarning(result.problems, script::SourcePos{0, 0}, std::move(text));
    }
}

// One walk of the handlers: each named function's first place and count.
std::map<std::string, BoundFunction> boundFunctions(const MapDocument& doc) {
    std::map<std::string, BoundFunction> bound;
    for (const HandlerRef& ref : handlerRefs(doc)) {
        if (ref.function.empty())
            continue;
        BoundFunction& b = bound[ref.function];
        if (b.bindings++ == 0)
            b.place = handlerPlace(ref, doc);
    }
    return bound;
}

} // namespace

MapScriptInputs mapScriptInputs(const MapDocument& doc, const script::NameLists* sets) {
    MapScriptInputs inputs{script::MapNameReferences{sets != nullptr ? *sets : builtInSets()}, {}, boundFunctions(doc)};
    inputs.called.reserve(inputs.bound.size());
    for (const auto& [name, b] : inputs.bound)
        inputs.called.push_back(name);
    addMapNames(inputs.names.lists, doc, nullptr);
    return inputs;
}

script::CompileResult compileMapScript(const MapScriptInputs& inputs, std::string_view source,
                                       bool allowObjectVariables) {
    script::CompileOptions options;
    options.embedSource = false;
    options.checkMap = true;
    options.mapFunctionNames = &inputs.called;
    options.mapNames = &inputs.names;
    options.allowObjectVariables = allowObjectVariables;
    script::CompileResult result = script::compile(source, options);
    if (!result.program)
        return result;
    warnMissingFunctions(inputs.bound, result);
    std::stable_sort(result.problems.begin(), result.problems.end(),
                     [](const script::Problem& a, const script::Problem& b) { return a.pos < b.pos; });
    return result;
}

script::CompileResult compileMapScript(const MapDocument& doc, std::string_view source, bool allowObjectVariables,
                                       const script::NameLists* sets) {
    return compileMapScript(mapScriptInputs(doc, sets), source, allowObjectVariables);
}

script::CompileResult checkCompiledScript(const MapDocument& doc) {
    script::CompileResult result;
    try {
        result.program = script::readProgram(doc.scriptObject.bytes);
    } catch (const std::runtime_error& error) {
        script::addError(result.problems, script::SourcePos{0, 0},
                         std::string("the map's compiled script can't be read: ") + error.what());
        return result;
    }
    warnMissingFunctions(boundFunctions(doc), result);
    return result;
}

Edit compiledScriptEdit(const MapDocument& doc, const script::Program& program) {
    std::vector<std::uint8_t> bytes = script::writeProgram(program);
    const bool listed = std::find(doc.sections.begin(), doc.sections.end(), "ScriptObject") != doc.sections.end();
    if (listed && doc.scriptObject.bytes == bytes)
        return {};
    Edit edit;
    edit.label = "Compile script";
    edit.ops.push_back(ScriptObjectOp{map::ScriptObject{doc.scriptObject.version, std::move(bytes)}});
    return edit;
}

} // namespace qor::mapedit

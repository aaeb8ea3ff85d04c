#pragma once

// The compile of a map's script source for its document, and the edit that
// stores a compiled program as the document's compiled script.

#include "mapedit/edits/edit.h"
#include "script/compile_result.h"
#include "script/name_references.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::mapedit {

class MapDocument;

// Compiles `source` with the map's checks: name arguments against `sets`
// (a copy of them; without, the built-in sets, made once without game data
// so that no game name is checked) with the document's own names put in, and
// the handlers' functions counted as called. When a program results, one
// warning (line 0) per function that handlers name and the script lacks,
// placed at its first binding, and every problem in line and column order.
// Never throws for any document or text (only exhausted memory).
script::CompileResult compileMapScript(const MapDocument& doc, std::string_view source, bool allowObjectVariables,
                                       const script::NameLists* sets = nullptr);

// A function that handlers name: the place of the first handler met that
// names it, and how many do.
struct BoundFunction {
    std::string place;
    std::size_t bindings = 0;
};

// What that compile takes of the document, taken on the document's thread,
// so that the compile itself may run on another: the sets with the map's
// names put in, the functions handlers call (in name order), and each such
// function's bindings.
struct MapScriptInputs {
    script::MapNameReferences names;
    std::vector<std::string> called;
    std::map<std::string, BoundFunction> bound;
};
MapScriptInputs mapScriptInputs(const MapDocument& doc, const script::NameLists* sets = nullptr);
// The same compile from them; reads nothing else.
script::CompileResult compileMapScript(const MapScriptInputs& inputs, std::string_view source,
                                       bool allowObjectVariables);

// The check of a map that holds a compiled script and no source: the
// document's program itself, with one warning per function that handlers
// name and the program lacks (as compileMapScript gives them), so that a
// script known only compiled is judged by what it defines. A compiled
// script that can't be read is one error (line 0) saying so.
script::CompileResult checkCompiledScript(const MapDocument& doc);

// "Compile script": the program's bytes as the document's compiled script,
// keeping the section's version word. Empty (no label, no operations) when
// the document lists "ScriptObject" and already holds exactly these bytes.
Edit compiledScriptEdit(const MapDocument& doc, const script::Program& program);

} // namespace qor::mapedit

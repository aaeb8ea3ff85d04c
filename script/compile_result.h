#pragma once
// What a compile of map-script source takes and gives.

#include "script/debug_info.h"
#include "script/problems.h"
#include "script/program.h"

#include <optional>
#include <string>
#include <vector>

namespace qor::script {

// The names of a map's objects, waypoints and groups that string arguments
// naming them are checked against; defined by the script host.
struct MapNameReferences;

struct CompileOptions {
    bool embedSource = false; // keep the source text inside the compiled script
    bool checkMap = false;    // check name arguments and handlers against the map
    // The script functions the map itself names (handlers); read only with checkMap.
    const std::vector<std::string>* mapFunctionNames = nullptr;
    // Read only with checkMap.
    const MapNameReferences* mapNames = nullptr;
    bool allowObjectVariables = false;
};

struct CompileResult {
    std::optional<Program> program; // present only when no problem is an error
    DebugInfo debugInfo;
    std::vector<Problem> problems; // sorted by position, stable
    // The source used object variables while they were not allowed; a caller
    // may offer to allow them.
    bool objectVariablesRefused = false;
};

} // namespace qor::script

#pragma once
// Brings the map in line with a script that replaced the running one: the
// creatures' dialog functions by number, the objects' and polygons' handlers
// by name, and the world's copies of the compiled bytes.

#include "script/program.h"
#include "script/reload_report.h"
#include "script/script_world.h"

#include <cstdint>
#include <string>

namespace qor::script {

// The object's type name, a blank and its id.
std::string objectLabel(const ScriptWorld& world, std::uint32_t id);

// Renumbers dialog functions that moved; clears (with a problem line) those
// whose function is gone.
void remapDialogs(ScriptWorld& world, const Program& oldProgram, const Program& newProgram, ReloadReport& report);

// One problem line per function name that handlers name and `newProgram`
// lacks.
void checkHandlers(const ScriptWorld& world, const Program& newProgram, ReloadReport& report);

// Writes the world's program into its compiled bytes and into the map's first
// "ScriptObject" section. A section that can't be read stays as it is, and a
// problem line says so.
void refreshScriptObjectSection(ScriptWorld& world, ReloadReport& report);

} // namespace qor::script

#pragma once

// A mod's generator modules: the .luau files of its gen folder, compiled when
// the mod loads.

#include "modes/mapgen/gen_vm.h"
#include "modes/mods/package.h"

#include <memory>
#include <string>

namespace qor::modes::script {

// The compiled modules of the package's gen folder (none when it has no
// modules). A file that can't be read or a module that is refused empties the
// result and sets error, which the mod's load reports.
std::shared_ptr<const GenModules> loadGenFolder(const ModPackage& package, std::string& error);

} // namespace qor::modes::script

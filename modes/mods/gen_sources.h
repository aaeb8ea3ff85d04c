#pragma once

// The texts of a mod's generator modules: the .luau files of its gen folder.

#include "modes/mods/package.h"

#include <functional>
#include <map>
#include <string>

namespace qor::modes::script {

using GenSources = std::map<std::string, std::string, std::less<>>;

// Each gen/<name>.luau of the package by its name; none when there is no gen
// folder. A file over the size cap, or one that can't be read, gives false
// with `error` saying which; the package's reader keeps every read inside it.
bool readGenSources(const ModPackage& package, GenSources& sources, std::string& error);

} // namespace qor::modes::script

#pragma once

// The texts of a mod's generator modules: the .luau files of its gen folder.

#include "modes/mods/package.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace qor::modes::script {

using GenSources = std::map<std::string, std::string, std::less<>>;

// A mod's generator modules are compiled and kept for as long as the mod is
// loaded: their number and their texts in all are bounded like each file.
inline constexpr std::size_t kMaxGenModules = 64;
inline constexpr std::uint64_t kMaxGenSourceBytes = 4 * 1048576;

// Each gen/<name>.luau of the package by its name; none when there is no gen
// folder. A file over the size cap, or one that can't be read, or more
// modules (or bytes in all) than the bounds above, gives false with `error`
// saying which; the package's reader keeps every read inside it.
bool readGenSources(const ModPackage& package, GenSources& sources, std::string& error);

} // namespace qor::modes::script

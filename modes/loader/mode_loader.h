#pragma once

// Filling the registry: the built-in modes once per process, then one entry
// for every mod folder whose mode.json, server script and assets pass.

#include "modes/registry/registry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qor::modes {

struct LoadProblem {
    std::filesystem::path folder;
    std::string message;
};

struct LoadReport {
    std::vector<std::string> loaded;
    std::vector<LoadProblem> problems;
};

// At most this many mod folders are looked at.
inline constexpr std::size_t kMaxMods = 64;

// The built-in modes, exactly once however often and from however many
// threads it is called. A registration's refusal leaves the call.
void registerBuiltinModes();

LoadReport loadMods(const std::filesystem::path& modsFolder, Registry& registry);
// Retires the mods of the previous report, then loads again.
LoadReport reloadMods(const std::filesystem::path& modsFolder, Registry& registry, const LoadReport& previous);
// "mods: {id} loaded" for each, then "mods: {folder}: {message}".
std::vector<std::string> describeLoad(const LoadReport& report);
std::filesystem::path defaultModsDir(const std::filesystem::path& base);

} // namespace qor::modes

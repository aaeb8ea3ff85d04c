#pragma once
// The builtin usage survey: how the maps of a folder call each builtin,
// written as the text of builtin_usage.txt. Each map's script is decompiled
// and the calls in the source counted, cross-checked against the code.

#include <filesystem>
#include <string>
#include <vector>

namespace qor::script {

// Throws the directory walk's filesystem_error when the folder can't be
// walked. A damaged map becomes a problem line (when `problems` is given)
// and is left out; folder links are not followed.
std::string builtinUsageReport(const std::filesystem::path& mapsFolder, std::vector<std::string>* problems);

} // namespace qor::script

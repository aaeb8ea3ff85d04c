#pragma once

// A mod as the editor holds it: its folder and its parsed "mode.json";
// reading it, writing its description back, and asking the game's own
// reader about it. Failures are texts through an output argument.

#include "qor/json/json_value.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qor::mapedit {

// The most the editor reads or writes of one mod file: what the game reads.
inline constexpr std::size_t modSmallFileBytes = std::size_t{1} << 20;

struct Mod {
    std::filesystem::path folder;
    qor::json::Value document; // an object once read

    // The document in the editor's layout as the folder's "mode.json".
    bool saveDescription(std::string& error) const;
};

std::optional<Mod> readMod(const std::filesystem::path& folder, std::string& error);

// A regular file of at most 1 MiB read whole; none for anything else.
std::optional<std::string> readSmallFile(const std::filesystem::path& path);

// Parent folders made, then the bytes written through "<name>.saving" and
// renamed over the file. With `confinedTo`, the folder the file is written
// in must lie inside it once opened (false and `outside` set otherwise).
bool replaceFile(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                 const std::filesystem::path* confinedTo = nullptr, bool* outside = nullptr);

// Empty when the game would load the mod's document as it is; else its error.
std::string gameReaderProblem(const Mod& mod);

// A folder's last component as '/'-separated text.
std::string folderName(const std::filesystem::path& folder);

} // namespace qor::mapedit

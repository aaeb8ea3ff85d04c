#pragma once

// A mod folder's files and folders as the editor lists them (the Mod Files
// tree, copies and exports), and copies of reference mods under a free id.
// Failures are texts through an output argument.

#include "mapedit/mod_model/mod_document.h"
#include "mapedit/mod_model/mods_folder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

struct ModFileEntry {
    std::string name; // '/'-separated, relative to the mod folder
    bool folder = false;
    std::uint64_t size = 0; // 0 for a folder or when unknown

    bool operator==(const ModFileEntry&) const = default;
};

inline constexpr std::size_t modListingCap = 1024;

// At most 1024 entries; links and ".saving" files left out, folders at the
// eighth level not entered; at each level folders first, then files, each
// in byte order, a folder right before its contents.
std::vector<ModFileEntry> listModFiles(const std::filesystem::path& folder);

// The first of id + "_copy", "_copy2" ... "_copy999" (the id cut so that
// each stays within 24 bytes) that names nothing in the mods folder; the id
// itself when all are taken.
std::string freeCopyId(const std::filesystem::path& modsFolder, std::string_view id);

// The reference mod's files copied to modsFolder / newId, its description
// with the new id and name and without "reference"; the copy read back.
std::optional<Mod> copyReferenceMod(const ModListEntry& entry, const std::filesystem::path& modsFolder,
                                    std::string_view newId, std::string_view newName, std::string& error);

// A reference mod's name for its copy: cut at " (reference)", " (copy)"
// appended, at most 32 bytes of whole characters.
std::string copyName(std::string_view referenceName);

} // namespace qor::mapedit

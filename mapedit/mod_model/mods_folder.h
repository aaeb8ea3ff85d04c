#pragma once

// The mods folder as the editor works on it: its mods listed with what each
// says of itself and whether the game takes it, new mods made from the
// template, and map prefixes checked against the other mods and modes.

#include "mapedit/mod_model/mod_document.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes {
class Registry;
}

namespace qor::mapedit {

struct ModListEntry {
    std::filesystem::path folder;
    std::string id;
    std::string name;
    bool reference = false;
    std::string problem; // empty when the game takes the mod
    std::string mapPrefix;
};

// Every sub-folder (links followed), by folder name in byte order; empty
// when the folder can't be read.
std::vector<ModListEntry> listMods(const std::filesystem::path& modsFolder);

// A new mod from the template, read back; the id 1-24 of a-z, 0-9 and _,
// the name cut to 32 bytes of whole characters (the id when empty).
std::optional<Mod> createMod(const std::filesystem::path& modsFolder, std::string_view id, std::string_view name,
                             std::string& error);

// Empty when the prefix is acceptable: none, or 2-3 capitals that no other
// mod folder and no other registered mode names its maps with.
std::string checkMapPrefix(std::string_view prefix, const std::filesystem::path& modsFolder,
                           const std::filesystem::path& ownFolder, const qor::modes::Registry& registry,
                           std::string_view ownId);

// The last prefix's problem kept, so that a form drawn every frame lists
// the mods folder only when the prefix changes.
class MapPrefixCache {
public:
    template <class Compute>
    const std::string& problem(std::string_view prefix, Compute&& compute) {
        if (!prefix_ || *prefix_ != prefix) {
            prefix_ = std::string(prefix);
            problem_ = compute();
        }
        return problem_;
    }
    void clear() { prefix_.reset(); }

private:
    std::optional<std::string> prefix_;
    std::string problem_;
};

} // namespace qor::mapedit

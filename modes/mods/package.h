#pragma once

// What a mod's entry and every scripted mode made from it share: the mod's
// description, its folder and the one way its files are read.

#include "modes/mods/manifest.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qor::modes::script {

// The largest file a mod's package reads.
inline constexpr std::uintmax_t kMaxModFile = 1048576;

struct ModPackage {
    ModeManifest manifest;
    std::filesystem::path folder;
    // When set, the package's files are read through it instead of the folder.
    std::function<std::optional<std::string>(std::string_view)> readOverride;

    // The file's bytes (a leading UTF-8 byte-order mark removed); none when
    // the path fails isInsidePath, is missing, unreadable, over 1 MiB, or
    // lies (through a link) outside the mod's folder. Never throws for a
    // missing or unreadable file.
    std::optional<std::string> read(std::string_view path) const;
};

// Whether the real path of `file` (links followed) lies inside the real
// path of `folder`. False when either cannot be resolved.
bool isReallyInside(const std::filesystem::path& folder, const std::filesystem::path& file);

} // namespace qor::modes::script

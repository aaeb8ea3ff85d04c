#pragma once
// Finding the content packs of the mods folder.

#include "qor/content/pack.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

// The packs of the folder in pack order (names compared with ASCII letters
// lowered, a prefix first; names equal but for case by their bytes). Touches
// no shared state and never throws for file system trouble. A part of a pack
// reached through a link out of the pack is left out; when `problems` is
// given, each such part adds "<pack>/<file>: a link out of the pack (not
// read)". An images.qxp that is no regular file (a FIFO, a device, a folder)
// is left out too, with "<pack>/images.qxp: not a regular file (not read)".
std::vector<Pack> discoverPacks(const std::filesystem::path& modsFolder, std::vector<std::string>* problems = nullptr);

// The title line of a "pack.txt"'s bytes; empty when it has none.
std::string packTitle(std::string_view text);

// Whether a sorts before b in pack order.
bool packNameLess(std::string_view a, std::string_view b);

} // namespace qor::content

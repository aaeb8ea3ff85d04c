#pragma once

// The open mod's files by their '/'-separated names: read, written,
// created, deleted and moved, always inside the mod's folder, within the
// 1 MiB the game reads, "mode.json" kept, and its script paths following a
// move. Failures are one text through `error`.

#include "mapedit/mod_model/mod_document.h"

#include <optional>
#include <string>
#include <string_view>

namespace qor::mapedit {

std::optional<std::string> readFileInMod(const Mod& mod, std::string_view name);
bool writeFileInMod(const Mod& mod, std::string_view name, std::string_view bytes, std::string& error);
bool createFileInMod(const Mod& mod, std::string_view name, std::string_view bytes, std::string& error);
bool createFolderInMod(const Mod& mod, std::string_view name, std::string& error);
// A file, or a folder with all it holds; true also when nothing was there.
bool deleteInMod(const Mod& mod, std::string_view name, std::string& error);
// "mode.json" follows when its "server" or "ui" names the moved file or a
// file below the moved folder; when it can't be written the move is undone.
bool moveInMod(Mod& mod, std::string_view from, std::string_view to, std::string& error);

} // namespace qor::mapedit

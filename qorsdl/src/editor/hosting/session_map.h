#pragma once

// The map a live edit session is hosted on, made ready before the host
// starts: the chosen map itself, a copy of it under the session's name with
// its sidecar carried on, or a new blank map.

#include "mapedit/base/session_setup.h"

#include "qor/things/things_fwd.h"

#include <filesystem>
#include <optional>
#include <string>

namespace qorsdl::editor {

using qor::mapedit::SessionSetup;

// "<folder>/<name>/<name>.map" matched ignoring letter case, when that is a
// regular file; none for an empty folder or a name that is no plain file
// name (a name never reaches outside the folder).
std::optional<std::filesystem::path> findMapFile(const std::string& name, const std::filesystem::path& folder);

// Empty when the session's map is ready in `mapsFolder` under the setup's
// session map name; otherwise why not, with nothing written. The chosen map
// is looked for in `mapsFolder`, then in `gameMapsFolder` (may be empty).
std::string prepareSessionMap(const SessionSetup& setup, const std::filesystem::path& mapsFolder,
                              const std::filesystem::path& gameMapsFolder, const qor::things::ThingDb& things);

// Why the session map `name` in `mapsFolder` is named as it is, when its
// sidecar says it is the copy hosting made of another map (its origin's
// name turned into a session name): the origin ships with the game, or the
// game can't use its name. Empty for any other map or without a sidecar.
std::string sessionCopyNote(const std::filesystem::path& mapsFolder, const std::string& name);

} // namespace qorsdl::editor

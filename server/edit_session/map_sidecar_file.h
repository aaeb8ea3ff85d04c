#pragma once

// The editor's sidecar kept beside the session's map file: what publishing
// writes back with its own entries, and where the designer's script source
// is found when the session starts.

#include "qor/json/map_sidecar.h"

#include <filesystem>

namespace qor::server {

// The sidecar beside the map file (its extension replaced by ".qxe"); an
// empty one when there is no such file or it can't be read. Throws
// qor::FormatError when the file is there but holds no sidecar.
mapedit::Sidecar sidecarBeside(const std::filesystem::path& mapFile);

} // namespace qor::server

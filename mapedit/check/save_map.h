#pragma once

// A document saved as a map in the maps folder: "<name>/<name>.map" in the
// form the stock game loads, its compressed ".qxz" twin and, when a sidecar
// is passed, the ".qxe" sidecar. Refused, before any file is touched, for a
// name the game can't use and for a document the map check finds errors in.

#include "qor/crypto/key_table.h"
#include "qor/json/map_sidecar.h"
#include "qor/things/things_fwd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace qor::mapedit {

class MapDocument;

struct SavedFiles {
    std::filesystem::path map;
    std::filesystem::path qxz;
    std::filesystem::path qxe; // empty without a sidecar
};

// Throws FormatError "map editor: <reason>" for an unusable name and "map
// editor: the map can't be saved:" with a line per error of the map check.
// A write that fails throws FormatError with saveFailureText's words: the
// map and the folder it goes to, why when the folder can't be written, and
// what to do next. The three files
// are put in place together: a failure leaves the folder as it was. The
// sidecar written is a copy whose "needsQorCore" field follows the script;
// nothing is compiled here. `keys`: the installed table by default.
// What a failed save tells the user: the map, the folder it was to go to,
// the file system's reason when there is one (a read-only or forbidden
// folder), and a next step; `detail` (the writer's own words) is shown only
// when there is no reason. Never the name of a temporary file as though it
// were the map.
std::string saveFailureText(std::string_view name, const std::filesystem::path& folder, std::error_code reason,
                            std::string_view detail);
// Why files can't be made in `folder` (or, while it does not exist, in the
// nearest folder above it that does): an empty code when they can.
std::error_code unwritableReason(const std::filesystem::path& folder);

SavedFiles saveMap(const MapDocument& doc, const things::ThingDb& things, const std::filesystem::path& mapsFolder,
                   std::string_view name, const std::optional<Sidecar>& sidecar = std::nullopt,
                   const StockKeys& keys = {});

} // namespace qor::mapedit

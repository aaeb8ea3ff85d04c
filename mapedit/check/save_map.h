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
#include <string_view>

namespace qor::mapedit {

class MapDocument;

struct SavedFiles {
    std::filesystem::path map;
    std::filesystem::path qxz;
    std::filesystem::path qxe; // empty without a sidecar
};

// Throws FormatError "map editor: <reason>" for an unusable name and "map
// editor: the map can't be saved:" with a line per error of the map check;
// the writers' and the file system's errors pass through. The three files
// are put in place together: a failure leaves the folder as it was. The
// sidecar written is a copy whose "needsQorCore" field follows the script;
// nothing is compiled here. `keys`: the installed table by default.
SavedFiles saveMap(const MapDocument& doc, const things::ThingDb& things, const std::filesystem::path& mapsFolder,
                   std::string_view name, const std::optional<Sidecar>& sidecar = std::nullopt,
                   const StockKeys& keys = {});

} // namespace qor::mapedit

#include "mapedit/check/save_map.h"

#include "mapedit/check/map_checker.h"
#include "mapedit/check/script_needs.h"
#include "mapedit/document/map_names.h"
#include "mapedit/document/write_document.h"
#include "qor/core/format_error.h"
#include "qor/map/map_writer.h"

#include <string>
#include <vector>

namespace qor::mapedit {

SavedFiles saveMap(const MapDocument& doc, const things::ThingDb& things, const std::filesystem::path& mapsFolder,
                   std::string_view name, const std::optional<Sidecar>& sidecar, const StockKeys& keys) {
    if (std::optional<std::string> reason = checkMapName(name))
        throw FormatError("map editor: " + *reason);

    // The check's trial write is the save's encoding: the map is encoded once.
    std::string errors;
    std::vector<std::uint8_t> encoded;
    for (const Issue& issue : checkMap(doc, things, encoded))
        if (issue.severity == 0)
            errors += "\n  " + issue.where + ": " + issue.text;
    if (!errors.empty())
        throw FormatError("map editor: the map can't be saved:" + errors);

    const map::MapImages images = encoded.empty() ? encodeMapFile(doc, things, keys)
                                                  : map::packMapImages(mapBytes(doc, std::move(encoded)), keys);
    std::optional<std::string> sidecarText;
    if (sidecar) {
        Sidecar copy = *sidecar;
        noteScriptNeeds(copy, doc);
        sidecarText = writeSidecar(copy);
    }

    SavedFiles saved;
    saved.map = map::saveMapFiles(mapsFolder, name, images, "map editor", sidecarText);
    saved.qxz = std::filesystem::path(saved.map).replace_extension(".qxz");
    if (sidecar)
        saved.qxe = std::filesystem::path(saved.map).replace_extension(".qxe");
    return saved;
}

} // namespace qor::mapedit

#include "mapedit/check/save_map.h"

#include "mapedit/check/map_checker.h"
#include "mapedit/check/script_needs.h"
#include "mapedit/document/map_names.h"
#include "mapedit/document/write_document.h"
#include "qor/core/format_error.h"
#include "qor/map/map_writer.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::mapedit {

std::string saveFailureText(std::string_view name, const std::filesystem::path& folder, std::error_code reason,
                            std::string_view detail) {
    std::string text = "map editor: can't save " + std::string(name) + " into " + folder.string();
    if (reason) {
        text += ": " + reason.message() + ".\n";
        // The work is still open: the user makes room for it, then saves.
        text +=
            "Make that folder writable (or run the editor on a game folder you can write to), then save "
            "again; the map stays open here meanwhile.";
        return text;
    }
    if (!detail.empty())
        text += " (" + std::string(detail) + ")";
    text += ".\nCheck that the disk has room and the folder can be written, then save again.";
    return text;
}

std::error_code unwritableReason(const std::filesystem::path& folder) {
    std::filesystem::path at = folder;
    std::error_code ec;
    while (!at.empty() && !std::filesystem::exists(at, ec)) {
        const std::filesystem::path up = at.parent_path();
        if (up == at)
            break;
        at = up;
    }
    if (at.empty())
        at = ".";
    if (!std::filesystem::is_directory(at, ec))
        return std::make_error_code(std::errc::not_a_directory);
    if (::access(at.c_str(), W_OK | X_OK) != 0)
        return std::error_code(errno, std::generic_category());
    return {};
}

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
    try {
        saved.map = map::saveMapFiles(mapsFolder, name, images, "map editor", sidecarText);
    } catch (const std::invalid_argument&) {
        throw;
    } catch (const std::exception& error) {
        const std::filesystem::path folder = mapsFolder / std::string(name);
        throw FormatError(saveFailureText(name, folder, unwritableReason(folder), error.what()));
    }
    saved.qxz = std::filesystem::path(saved.map).replace_extension(".qxz");
    if (sidecar)
        saved.qxe = std::filesystem::path(saved.map).replace_extension(".qxe");
    return saved;
}

} // namespace qor::mapedit

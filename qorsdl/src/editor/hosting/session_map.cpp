#include "qorsdl/src/editor/hosting/session_map.h"

#include "mapedit/check/save_map.h"
#include "mapedit/commands/new_document.h"
#include "mapedit/document/map_names.h"
#include "mapedit/document/read_document.h"
#include "mapedit/document/stock_maps.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qor/json/map_sidecar.h"

#include <exception>
#include <string_view>
#include <system_error>

namespace qorsdl::editor {

namespace fs = std::filesystem;

namespace {

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The chosen map's sidecar carried on, or a fresh one when it has none that
// reads; its revision is counted on by the caller.
qor::mapedit::Sidecar carriedSidecar(const fs::path& mapFile, const std::string& startMap, bool stock) {
    qor::mapedit::Sidecar started;
    started.formatVersion = 1;
    started.origin = startMap;
    started.originStock = stock;
    started.revision = 0;
    fs::path sidecarFile = mapFile;
    sidecarFile.replace_extension(".qxe");
    if (!isRegularFile(sidecarFile))
        return started;
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(sidecarFile, qor::kMaxGameFileBytes);
        qor::mapedit::Sidecar read =
            qor::mapedit::readSidecar(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (read.origin.empty()) {
            read.origin = startMap;
            read.originStock = stock;
        }
        return read;
    } catch (const std::exception&) {
        // A sidecar that can't be read is no reason not to host.
        return started;
    }
}

} // namespace

std::optional<fs::path> findMapFile(const std::string& name, const fs::path& folder) {
    if (folder.empty() || !qor::isPlainFileName(name))
        return std::nullopt;
    const fs::path found = qor::resolveIgnoringCaseUnder(folder, fs::path(name) / (name + ".map"));
    if (!isRegularFile(found))
        return std::nullopt;
    return found;
}

std::string prepareSessionMap(const SessionSetup& setup, const fs::path& mapsFolder, const fs::path& gameMapsFolder,
                              const qor::things::ThingDb& things) {
    const std::string& name = setup.sessionMapName;
    if (const auto reason = qor::mapedit::checkMapName(name))
        return "Can't host \"" + name + "\": " + *reason;
    try {
        if (setup.newBlankMap) {
            qor::mapedit::NewMapOptions options = setup.newMap;
            if (options.title.empty())
                options.title = name;
            qor::mapedit::Sidecar sidecar;
            sidecar.formatVersion = 1;
            sidecar.revision = 1;
            qor::mapedit::saveMap(qor::mapedit::newDocument(things, options), things, mapsFolder, name, sidecar);
            return {};
        }
        if (setup.startMap.empty())
            return "No map chosen to start from.";
        std::optional<fs::path> found = findMapFile(setup.startMap, mapsFolder);
        const bool inMapsFolder = found.has_value();
        if (!found)
            found = findMapFile(setup.startMap, gameMapsFolder);
        if (!found) {
            std::string text = "No map " + setup.startMap + " in " + mapsFolder.string();
            if (!gameMapsFolder.empty())
                text += " or " + gameMapsFolder.string();
            return text;
        }
        const bool stock = qor::mapedit::isStockMap(setup.startMap);
        if (inMapsFolder && !stock && qor::equalsIgnoringCase(name, setup.startMap))
            return {};
        const qor::mapedit::MapDocument doc = qor::mapedit::loadDocument(*found, things);
        qor::mapedit::Sidecar sidecar = carriedSidecar(*found, setup.startMap, stock);
        ++sidecar.revision;
        qor::mapedit::saveMap(doc, things, mapsFolder, name, sidecar);
        return {};
    } catch (const std::exception& e) {
        return "Can't prepare the session's map " + name + ":\n" + e.what();
    }
}

std::string sessionCopyNote(const fs::path& mapsFolder, const std::string& name) {
    const std::optional<fs::path> map = findMapFile(name, mapsFolder);
    if (!map)
        return {};
    fs::path sidecarFile = *map;
    sidecarFile.replace_extension(".qxe");
    if (!isRegularFile(sidecarFile))
        return {};
    qor::mapedit::Sidecar sidecar;
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(sidecarFile, qor::kMaxGameFileBytes);
        sidecar =
            qor::mapedit::readSidecar(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return {};
    }
    const std::string& origin = sidecar.origin;
    if (origin.empty() || qor::equalsIgnoringCase(origin, name) ||
        !qor::equalsIgnoringCase(qor::mapedit::suggestMapName(origin), name))
        return {};
    if (sidecar.originStock || qor::mapedit::isStockMap(origin))
        return name + " is the session's copy of " + origin +
               ": a map that ships with the game is never written over, so the session edits and publishes "
               "this copy.";
    if (const auto reason = qor::mapedit::checkMapName(origin))
        return name + " is the session's copy of " + origin + ", a name the game can't use (" + *reason + ").";
    return {};
}

} // namespace qorsdl::editor

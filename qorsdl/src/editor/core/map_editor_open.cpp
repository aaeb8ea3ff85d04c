// Replacing the document: a new map, a map file with its sidecar, the newest
// recovery copy; and the recovery copies themselves.

#include "qorsdl/src/editor/core/map_editor.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/map/map_file.h"
#include "mapedit/commands/new_document.h"
#include "mapedit/document/map_names.h"
#include "mapedit/document/read_document.h"
#include "mapedit/document/stock_maps.h"
#include "mapedit/document/write_document.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <string_view>

namespace qorsdl {
namespace {

using qor::lowerAscii;

// A ".qxz" map: the ".map" image's size, then the image compressed. The
// size word is checked against the codec's cap before anything is decoded.
qor::mapedit::MapDocument readCompressedMap(const std::filesystem::path& path, const qor::things::ThingDb& things) {
    std::vector<std::uint8_t> bytes = qor::readFile(path, qor::kMaxGameFileBytes);
    if (bytes.size() < 4)
        throw qor::FormatError("not a .qxz map");
    const std::size_t size =
        std::size_t{bytes[0]} | std::size_t{bytes[1]} << 8 | std::size_t{bytes[2]} << 16 | std::size_t{bytes[3]} << 24;
    std::vector<std::uint8_t> image = qor::qxzDecompress(bytes.data() + 4, bytes.size() - 4, size);
    if (image.size() % 8 != 0)
        throw qor::FormatError("the map inside is not whole cipher blocks");
    qor::gameFileCipher(19).decipher(image.data(), image.size());
    qor::mapedit::MapDocument doc = qor::mapedit::readDocument(qor::map::MapFile(image.data(), image.size()), things);
    doc.name = path.stem().string();
    doc.stock = qor::mapedit::isStockMap(doc.name);
    return doc;
}

} // namespace

void MapEditor::resetForDocument() {
    history.clear();
    selection = {};
    stepSelections.clear();
    lockTable.releaseAll(ownEditorId);
    heldElements.clear();
    pickRequest.reset();
    issues.clear();
    ++documentGeneration;
    syncedViewKey = ~std::uint64_t{0};
    viewPlaced = false;
    validatedRevision = ~std::uint64_t{0};
    ui->resetGestures(*this);
    previewShown = false;
    lastChangeTicks = now();
}

void MapEditor::newMap(const NewMapOptions& options) {
    qor::mapedit::MapDocument doc;
    if (context.things) {
        qor::mapedit::NewMapOptions made = qor::mapedit::newMapOptions(*context.things);
        made.title = options.title;
        made.flooredArea = options.flooredSize;
        made.baseFloor = options.baseFloor;
        made.gameTypes = options.gameTypes;
        made.playerStart = options.startInMiddle;
        doc = qor::mapedit::newDocument(*context.things, made);
    } else {
        doc = qor::mapedit::MapDocument::blank();
        const std::size_t n = std::min(options.title.size(), doc.info.title.size() - 1);
        std::fill(doc.info.title.begin(), doc.info.title.end(), '\0');
        std::memcpy(doc.info.title.data(), options.title.data(), n);
        doc.info.gameTypes = options.gameTypes;
    }
    document = std::move(doc);
    resetForDocument();
    mapPath.clear();
    mapName.clear();
    sidecar = {};
    openPaint();
    if (scriptPanel)
        scriptPanel->loadDocumentScript(*this);
    ui->loadPaintSettings(*this);
    const std::string size = std::to_string(options.flooredSize);
    setStatus("Started a new map (" +
              (options.flooredSize >= 1 ? size + " x " + size + " cells of floor" : std::string("no floor")) + ")");
}

bool MapEditor::openMap(const std::filesystem::path& path) {
    qor::mapedit::MapDocument doc;
    try {
        if (!context.things)
            throw std::runtime_error("no thing database");
        if (lowerAscii(path.extension().string()) == ".qxz")
            doc = readCompressedMap(path, *context.things);
        else
            doc = qor::mapedit::loadDocument(path, *context.things);
    } catch (const std::exception& e) {
        problemText = "Can't open " + path.string() + ":\n" + e.what();
        setStatus(std::string("Open failed: ") + e.what());
        return false;
    }
    document = std::move(doc);
    resetForDocument();
    mapPath = path;
    mapName = document.stock ? std::string{} : document.name;
    sidecar = {};
    sidecar.origin = document.name;
    sidecar.originStock = document.stock;
    std::filesystem::path sidecarPath = path;
    sidecarPath.replace_extension(".qxe");
    std::error_code ec;
    if (std::filesystem::exists(sidecarPath, ec)) {
        try {
            const std::vector<std::uint8_t> bytes = qor::readFile(sidecarPath, qor::kMaxGameFileBytes);
            sidecar =
                qor::mapedit::readSidecar(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const std::exception& e) {
            setStatus(std::string("Sidecar ignored: ") + e.what());
        }
    }
    openPaint();
    if (scriptPanel)
        scriptPanel->loadDocumentScript(*this);
    ui->loadPaintSettings(*this);
    settings.addRecent(path.string());
    saveSettings();
    std::string warning;
    if (document.stock)
        warning = " (a stock map: Save asks for a new name)";
    else if (mapName.empty() || qor::mapedit::checkMapName(mapName))
        warning = " (its name doesn't fit the game's 8 characters: Save asks for a new one)";
    setStatus("Opened " + path.string() + warning);
    return true;
}

void MapEditor::recoverAutosave() {
    const std::filesystem::path folder = context.userFolder / "autosave";
    std::optional<std::filesystem::path> newest;
    std::filesystem::file_time_type newestTime{};
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".map")
            continue;
        std::error_code timeError;
        const auto time = it->last_write_time(timeError);
        if (timeError)
            continue;
        if (!newest || time > newestTime) {
            newest = it->path();
            newestTime = time;
        }
    }
    if (!newest) {
        setStatus("No autosave to recover");
        return;
    }
    if (!openMap(*newest))
        return;
    mapName.clear();
    mapPath.clear();
    // A recovered map is not on disk anywhere but in the recovery folder:
    // it counts as unsaved, so closing asks.
    history.savedMark = -1;
    setStatus("Recovered " + newest->string() + ": Save asks for a name");
}

void MapEditor::autosave() {
    const std::uint64_t t = now();
    if (settings.autosaveMinutes < 1 || t < autosaveDeadline || context.screenshotRun || !writesUserFiles() || busy())
        return;
    autosaveDeadline = t + static_cast<std::uint64_t>(settings.autosaveMinutes) * 60000;
    if (!hasUnsavedChanges())
        return;
    try {
        if (!context.things)
            throw std::runtime_error("no thing database");
        const auto images = qor::mapedit::encodeMapFile(document, *context.things);
        const std::filesystem::path folder = context.userFolder / "autosave";
        std::filesystem::create_directories(folder);
        std::string name = !mapName.empty() ? mapName : !document.name.empty() ? document.name : "untitled";
        if (!qor::isPlainFileName(name))
            name = "untitled";
        qor::writeFile(folder / (name + ".map"), images.map.data(), images.map.size());
        setStatus("Autosaved a recovery copy");
    } catch (const std::exception& e) {
        setStatus(std::string("Autosave failed: ") + e.what());
    }
}

// The floor tools' rules and paint state for the document now open: the
// stock rules and the sidecar's "paint" text.
void MapEditor::openPaint() {
    if (context.things)
        floorTools = qor::mapedit::openFloorTools(*context.things, sidecar.text("paint"));
}

void MapEditor::storePaint() {
    if (!context.things || !floorTools)
        return;
    if (const auto paint = qor::mapedit::savePaint(*floorTools, *context.things))
        sidecar.setText("paint", *paint);
    else
        sidecar.extra.erase("paint");
}

bool MapEditor::busy() const {
    return ui->toolBusy(*this) || ui->dragInProgress(*this);
}

} // namespace qorsdl

namespace qorsdl {

void MapEditor::scanMaps() {
    mapList = qor::mapedit::scanMaps(context.mapsFolder);
}

} // namespace qorsdl

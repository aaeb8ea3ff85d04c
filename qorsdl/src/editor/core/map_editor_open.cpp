// Replacing the document: a new map, a map file with its sidecar.

#include "qorsdl/src/editor/core/map_editor.h"

#include "mapedit/commands/new_document.h"
#include "mapedit/document/map_names.h"
#include "mapedit/document/read_document.h"
#include "mapedit/document/stock_maps.h"
#include "mapedit/document/write_document.h"
#include "qor/compress/compressed_map_codec.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/map/map_file.h"
#include "qor/map/map_writer.h"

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
// A map's check word is the CRC of what it holds as the game writes it: a
// file whose bytes changed after it was saved (damaged on disk, mended by
// hand) no longer matches, though every section may still read.
void checkWord(const qor::map::MapFile& file, const qor::things::ThingDb& things,
               std::vector<qor::mapedit::Issue>& found) {
    if (file.magic != qor::map::MapFile::currentMagic)
        return;
    std::string reason;
    try {
        if (qor::map::mapCrc(file, things) == file.crc)
            return;
    } catch (const std::exception& e) {
        reason = std::string(" (") + e.what() + ")";
    }
    found.push_back({1, "map",
                     "the file's check word doesn't match what it holds" + reason +
                         ": its bytes changed after it was saved, so parts of it may be damaged. Look it over, or "
                         "open its .qxz copy or the .map.old the last save kept"});
}

qor::mapedit::MapDocument readCompressedMap(const std::filesystem::path& path, const qor::things::ThingDb& things,
                                            std::vector<qor::mapedit::Issue>& found) {
    std::vector<std::uint8_t> bytes = qor::readFile(path, qor::kMaxGameFileBytes);
    if (bytes.size() < 4)
        throw qor::FormatError("not a .qxz map");
    const std::size_t size =
        std::size_t{bytes[0]} | std::size_t{bytes[1]} << 8 | std::size_t{bytes[2]} << 16 | std::size_t{bytes[3]} << 24;
    std::vector<std::uint8_t> image = qor::qxzDecompress(bytes.data() + 4, bytes.size() - 4, size);
    if (image.size() % 8 != 0)
        throw qor::FormatError("the map inside is not whole cipher blocks");
    qor::gameFileCipher(19).decipher(image.data(), image.size());
    const qor::map::MapFile file(image.data(), image.size());
    qor::mapedit::MapDocument doc = qor::mapedit::readDocument(file, things);
    checkWord(file, things, found);
    doc.name = path.stem().string();
    doc.stock = qor::mapedit::isStockMap(doc.name);
    return doc;
}

// What a file that can't be opened is, as far as the reader's complaint and
// the file's first block tell.
enum class Trouble { cutShort, notAMap, other };

bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// A .map whose size is not whole cipher blocks is a map cut short when its
// first block is a map's start, and some other file when it is not.
bool startsLikeAMap(const std::filesystem::path& path) {
    try {
        std::vector<std::uint8_t> bytes = qor::readFile(path, qor::kMaxGameFileBytes);
        if (bytes.size() < 8)
            return false;
        bytes.resize(8);
        qor::gameFileCipher(qor::kMapKey).decipher(bytes.data(), bytes.size());
        const std::uint32_t magic = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                    std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
        return magic == qor::map::MapFile::currentMagic || magic == qor::map::MapFile::olderMagic;
    } catch (const std::exception&) {
        return false;
    }
}

Trouble troubleOf(const std::string& reason, const std::filesystem::path& path) {
    if (has(reason, "unknown map magic") || has(reason, "not a .qxz map"))
        return Trouble::notAMap;
    if (has(reason, "cipher block"))
        return lowerAscii(path.extension().string()) == ".qxz" || startsLikeAMap(path) ? Trouble::cutShort
                                                                                       : Trouble::notAMap;
    if (has(reason, "larger than the file") || has(reason, "unexpected end of data") ||
        has(reason, "runs past the end"))
        return Trouble::cutShort;
    return Trouble::other;
}

bool isFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

std::string MapEditor::openFailure(const std::filesystem::path& path, const std::string& reason) const {
    const Trouble trouble = troubleOf(reason, path);
    std::string text = "Can't open " + path.string() + ":\n";
    if (trouble == Trouble::other)
        return text + reason;
    const std::string file = path.filename().string();
    if (trouble == Trouble::cutShort)
        text += file +
                " is cut short: the file ends before the map in it does, so it was copied or written only "
                "in part.";
    else
        text += file +
                " is not a map of this game: its bytes are not those of a map the game or this editor "
                "saved.";
    // The other copies of the work that are there to open instead.
    std::vector<std::string> instead;
    const bool compressed = lowerAscii(path.extension().string()) == ".qxz";
    std::filesystem::path twin = path;
    twin.replace_extension(compressed ? ".map" : ".qxz");
    if (isFile(twin))
        instead.push_back("its " + std::string(compressed ? ".map" : ".qxz") + " copy beside it (" +
                          twin.filename().string() + ")");
    std::filesystem::path old = path;
    old += ".old";
    if (isFile(old))
        instead.push_back(old.filename().string() + " (the copy the last save kept)");
    if (writesUserFiles()) {
        std::vector<qor::mapedit::RecoveryCopy> copies =
            qor::mapedit::listRecoveryCopies(recoveryFolder(), context.gameFolder);
        std::erase_if(copies, [&](const qor::mapedit::RecoveryCopy& c) {
            return (ownRecovery && c.copy == ownRecovery->copy) ||
                   qor::mapedit::heldByRunningEditor(recoveryFolder(), c);
        });
        const bool ofThisFile = std::any_of(copies.begin(), copies.end(), [&](const qor::mapedit::RecoveryCopy& c) {
            return !c.map.empty() && qor::mapedit::samePlace(c.map, path);
        });
        if (ofThisFile)
            instead.push_back("the recovery copy of its unsaved work (File > Open Autosave...)");
        else if (!copies.empty())
            instead.push_back("the autosave's unsaved work (File > Open Autosave...)");
    }
    text += "\n\n";
    if (instead.empty()) {
        text += trouble == Trouble::cutShort
                    ? "There is no other copy of it here: copy the whole file again from where it came from."
                    : "Open a .map or .qxz file of this game's maps folder instead.";
    } else {
        text += "Open ";
        for (std::size_t i = 0; i < instead.size(); ++i)
            text += (i == 0 ? "" : i + 1 == instead.size() ? ", or " : ", ") + instead[i];
        text += trouble == Trouble::cutShort ? " instead, and save it again." : " instead.";
    }
    return text + "\n\n(What the reader saw: " + reason + ")";
}

void MapEditor::resetForDocument() {
    history.clear();
    selection = {};
    stepSelections.clear();
    lockTable.releaseAll(ownEditorId);
    heldElements.clear();
    pickRequest.reset();
    issues.clear();
    fileIssues.clear();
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
    dropOwnRecovery();
    const std::string size = std::to_string(options.flooredSize);
    setStatus("Started a new map (" +
              (options.flooredSize >= 1 ? size + " x " + size + " cells of floor" : std::string("no floor")) + ")");
}

qor::mapedit::MapDocument MapEditor::readMapFile(const std::filesystem::path& path,
                                                 std::vector<qor::mapedit::Issue>& found) const {
    if (!context.things)
        throw std::runtime_error("no thing database");
    if (lowerAscii(path.extension().string()) == ".qxz")
        return readCompressedMap(path, *context.things, found);
    const qor::map::MapFile file = qor::map::MapFile::load(path);
    qor::mapedit::MapDocument doc = qor::mapedit::readDocument(file, *context.things);
    doc.name = path.stem().string();
    doc.stock = qor::mapedit::isStockMap(doc.name);
    checkWord(file, *context.things, found);
    return doc;
}

void MapEditor::adoptDocument(qor::mapedit::MapDocument doc, const std::filesystem::path& path) {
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
    if (!path.empty() && std::filesystem::exists(sidecarPath, ec)) {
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
}

bool MapEditor::openMap(const std::filesystem::path& path) {
    qor::mapedit::MapDocument doc;
    std::vector<qor::mapedit::Issue> found;
    try {
        doc = readMapFile(path, found);
    } catch (const std::exception& e) {
        problemText = openFailure(path, e.what());
        setStatus(std::string("Open failed: ") + e.what());
        return false;
    }
    dropOwnRecovery();
    adoptDocument(std::move(doc), path);
    fileIssues = std::move(found);
    settings.addRecent(path.string());
    saveSettings();
    std::string warning;
    if (document.stock)
        warning = " (a stock map: Save asks for a new name)";
    else if (mapName.empty() || qor::mapedit::checkMapName(mapName))
        warning = " (its name doesn't fit the game's 8 characters: Save asks for a new one)";
    setStatus("Opened " + path.string() + warning);
    // Unsaved work of this map from a run that ended without saving it.
    if (recoveryChecked && writesUserFiles())
        if (auto copy = qor::mapedit::findRecoveryCopy(recoveryFolder(), context.gameFolder, path);
            copy && !qor::mapedit::heldByRunningEditor(recoveryFolder(), *copy)) {
            recoveryOffer = {std::move(*copy)};
            showRecoveryOffer();
        }
    return true;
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

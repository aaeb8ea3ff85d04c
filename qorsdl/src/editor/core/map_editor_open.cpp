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
#include <optional>
#include <string_view>
#include <system_error>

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

// A map whose sections were all there but one of them did not read: the
// file is whole and some of its bytes are wrong. It keeps where the reading
// stopped, counted in the map's bytes, and how many there are.
class DamagedMapError : public qor::FormatError {
public:
    DamagedMapError(const qor::FormatError& e, std::string where, std::optional<std::uint64_t> stop,
                    std::uint64_t bytes)
        : qor::FormatError(e), section(std::move(where)), at(stop), size(bytes) {}
    std::string section;
    std::optional<std::uint64_t> at;
    std::uint64_t size = 0;
};

// The document of a map whose sections read whole. A section's reader that
// fails at a place of its bytes met bytes that are wrong, not missing: the
// section was read to its end. The editor's own refusals (a section it
// doesn't know, two walls at one cell) name no place and pass as they are.
qor::mapedit::MapDocument readSections(const qor::map::MapFile& file, const qor::things::ThingDb& things,
                                       std::uint64_t size) {
    try {
        return qor::mapedit::readDocument(file, things);
    } catch (const qor::FormatError& e) {
        if (!e.offset())
            throw;
        // A section's own reader counts from the section's first byte; a
        // record's reader inside one names the section and the record.
        if (const qor::map::MapFile::Section* section = file.section(e.label()))
            throw DamagedMapError(e, section->name, section->offset + *e.offset(), size);
        const qor::FormatContext* section = e.find(qor::FormatContext::Kind::section);
        const qor::FormatContext* record = e.find(qor::FormatContext::Kind::record);
        std::string where = section ? section->name : std::string{};
        if (section && record && record->index)
            where += " section, in the record of " + record->name + " #" + std::to_string(*record->index + 1) +
                     (record->note.empty() ? "" : " (" + record->note + ")");
        throw DamagedMapError(e, where, std::nullopt, size);
    }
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
    qor::mapedit::MapDocument doc = readSections(file, things, image.size());
    checkWord(file, things, found);
    doc.name = path.stem().string();
    doc.stock = qor::mapedit::isStockMap(doc.name);
    return doc;
}

// What a file that can't be opened is, as far as the reader's complaint and
// the file's first block tell: a file that ends before the map in it does
// (cut short), one whose bytes are all there but some wrong (damaged).
enum class Trouble { cutShort, damaged, notAMap, other };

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

// The length a .map's section names for itself, in the 8 bytes before
// `end`; none when they can't be read.
std::optional<std::uint64_t> declaredLength(const std::filesystem::path& path, std::uint64_t end) {
    try {
        std::vector<std::uint8_t> bytes = qor::readFile(path, qor::kMaxGameFileBytes);
        if (end < 8 || end > bytes.size() || end % 8 != 0)
            return std::nullopt;
        std::uint8_t* field = bytes.data() + (end - 8);
        qor::gameFileCipher(qor::kMapKey).decipher(field, 8);
        std::uint64_t length = 0;
        for (int i = 7; i >= 0; --i)
            length = length << 8 | field[i];
        return length;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The bytes a reader that ran out wanted, from its "(need N bytes" words.
std::uint64_t neededBytes(const std::string& reason) {
    const std::size_t at = reason.find("(need ");
    if (at == std::string::npos)
        return 0;
    std::uint64_t n = 0;
    for (std::size_t i = at + 6; i < reason.size() && reason[i] >= '0' && reason[i] <= '9' && n < (1ull << 60); ++i)
        n = n * 10 + static_cast<std::uint64_t>(reason[i] - '0');
    return n;
}

Trouble troubleOf(const std::string& reason, const std::filesystem::path& path, const qor::FormatError* error) {
    if (has(reason, "unknown map magic") || has(reason, "not a .qxz map"))
        return Trouble::notAMap;
    const bool compressed = lowerAscii(path.extension().string()) == ".qxz";
    if (has(reason, "cipher block"))
        return compressed || startsLikeAMap(path) ? Trouble::cutShort : Trouble::notAMap;
    if (dynamic_cast<const DamagedMapError*>(error))
        return Trouble::damaged;
    // The sections' frame: a section longer than the file is one cut off,
    // unless it claims more than any map could hold (its length is wrong).
    // A .qxz's map came out of it at its full size.
    if (error && error->label() == "map header" && error->offset()) {
        if (compressed)
            return Trouble::damaged;
        if (has(reason, "larger than the file")) {
            const std::optional<std::uint64_t> length = declaredLength(path, *error->offset());
            return length && *length > qor::kMaxGameFileBytes ? Trouble::damaged : Trouble::cutShort;
        }
        // Cut off in a section's name, length or padding, the reader wants
        // at most 8 bytes more or a known section's name; wanting any other
        // number it read a name's length byte that is wrong.
        if (has(reason, "unexpected end of data")) {
            const std::uint64_t need = neededBytes(reason);
            const bool aName =
                std::any_of(qor::mapedit::canonicalSections.begin(), qor::mapedit::canonicalSections.end(),
                            [need](std::string_view name) { return name.size() + 1 == need; });
            return need <= 8 || aName ? Trouble::cutShort : Trouble::damaged;
        }
        return Trouble::damaged;
    }
    if (has(reason, "larger than the file") || has(reason, "unexpected end of data") ||
        has(reason, "runs past the end"))
        return Trouble::cutShort;
    return Trouble::other;
}

// Where the reading of a damaged map stopped, as a sentence; empty when the
// reader named no place.
std::string stoppedAt(const std::filesystem::path& path, const qor::FormatError* error) {
    std::optional<std::uint64_t> at;
    std::uint64_t size = 0;
    std::string section;
    const bool compressed = lowerAscii(path.extension().string()) == ".qxz";
    if (const auto* damaged = dynamic_cast<const DamagedMapError*>(error)) {
        at = damaged->at;
        size = damaged->size;
        section = damaged->section;
    } else if (error && error->offset() && !compressed) {
        at = error->offset();
        std::error_code ec;
        size = std::filesystem::file_size(path, ec);
        if (ec)
            size = 0;
    }
    std::string text;
    if (at) {
        text = " The reading stopped at byte " + std::to_string(*at);
        if (size > 0)
            text += " of " + std::to_string(size) + (compressed ? " of the map inside it" : "");
    } else if (!section.empty()) {
        text = " The reading stopped";
    }
    if (!section.empty())
        text += ", in its " + section + (section.find(" section") == std::string::npos ? " section" : "");
    return text.empty() ? text : text + ".";
}

bool isFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

std::string MapEditor::openFailure(const std::filesystem::path& path, const std::string& reason,
                                   const qor::FormatError* error) const {
    const Trouble trouble = troubleOf(reason, path, error);
    std::string text = "Can't open " + path.string() + ":\n";
    if (trouble == Trouble::other)
        return text + std::string(editor::withoutLogLabel(reason));
    const std::string file = path.filename().string();
    if (trouble == Trouble::cutShort)
        text += file +
                " is cut short: the file ends before the map in it does, so it was copied or written only "
                "in part.";
    else if (trouble == Trouble::damaged)
        text += file +
                " is damaged: it is not cut short, but some of its bytes are not those the game or this editor "
                "wrote." +
                stoppedAt(path, error);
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
        text += trouble == Trouble::cutShort ? "There is no other copy of it here: copy the whole file again from "
                                               "where it came from."
                : trouble == Trouble::damaged
                    ? "There is no other copy of it here: another copy from where it came from, or a backup, may "
                      "be whole."
                    : "Open a .map or .qxz file of this game's maps folder instead.";
    } else {
        text += "Open ";
        for (std::size_t i = 0; i < instead.size(); ++i)
            text += (i == 0 ? "" : i + 1 == instead.size() ? ", or " : ", ") + instead[i];
        text +=
            trouble == Trouble::cutShort || trouble == Trouble::damaged ? " instead, and save it again." : " instead.";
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
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    qor::mapedit::MapDocument doc = readSections(file, *context.things, ec ? 0 : size);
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
    } catch (const qor::FormatError& e) {
        problemText = openFailure(path, e.what(), &e);
        setStatus(std::string("Open failed: ") + e.what());
        return false;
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

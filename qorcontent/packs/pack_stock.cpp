#include "qorcontent/packs/pack_stock.h"

#include "qorcontent/packs/pack_editor.h"
#include "qorcontent/thing_bin_check.h"

#include "qor/content/table_patch.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qor/crypto/cipher.h"

#include <fmt/format.h>

#include <new>
#include <stdexcept>
#include <system_error>

namespace videotools::content {
namespace fs = std::filesystem;
namespace {

bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// The whole file `fileName` of the folder (matched ignoring case), at most
// `limit` bytes: a larger file is refused before anything is allocated for it.
std::vector<std::uint8_t> readGameFile(const fs::path& dir, std::string_view fileName, std::uint64_t limit) {
    const fs::path path = qor::resolveIgnoringCaseUnder(dir, fs::path(std::string(fileName)));
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > limit)
        throw std::length_error(fmt::format("too large ({} bytes)", size));
    return qor::readFile(path, limit);
}

// "file: problem"; a reader's text that already names the file keeps its own.
std::string fileMessage(std::string_view fileName, std::string_view problem) {
    if (problem.size() > fileName.size() + 1 && problem.substr(0, fileName.size()) == fileName &&
        problem.substr(fileName.size(), 2) == ": ")
        return std::string(problem);
    return fmt::format("{}: {}", fileName, problem);
}

// Applies one edit to the working copy; whether the record was found is not
// used (the Problems list reports such edits).
void applyEdit(qor::content::TableText& table, const TableEdit& edit) {
    const std::optional<std::size_t> at = qor::content::findTableRecord(table, edit.record, edit.qualifier);
    if (!at)
        return;
    const auto mode = static_cast<qor::content::TableMode>(edit.mode);
    if (edit.value)
        table.setValue(*at, edit.key, mode, *edit.value);
    else
        table.removeKey(*at, edit.key, mode);
}

} // namespace

std::optional<std::string> storedTableValue(std::uint8_t kind, std::string_view text) {
    if (kind >= kPackTableCount)
        return std::nullopt;
    std::optional<std::string> value =
        qor::content::normalizeTableValue(static_cast<qor::content::TableKind>(kind), text);
    if (!value)
        return std::nullopt;
    for (std::size_t i = 0; i < value->size(); ++i)
        if ((*value)[i] == '#' && (i == 0 || isBlankOrTab((*value)[i - 1])))
            return std::nullopt;
    return value;
}

bool isTableKeyWord(std::string_view key) {
    if (key.empty() || key.front() == '-')
        return false;
    for (char c : key)
        if (c < '!' || c > '~' || c == '=' || c == ';' || c == '#')
            return false;
    return !qor::equalsIgnoringCase(key, "END") && !qor::equalsIgnoringCase(key, "SOLO") &&
           !qor::equalsIgnoringCase(key, "ARENA");
}

void PackEditor::openGame(const fs::path& gameDir) {
    gameMessages.clear();
    for (std::size_t kind = 0; kind < kPackTableCount; ++kind) {
        stockTables[kind].reset();
        tableStale[kind] = true;
        const auto tableKind = static_cast<qor::content::TableKind>(kind);
        const char* fileName = qor::content::tableFileName(tableKind);
        try {
            stockTables[kind] =
                qor::content::decipherTable(tableKind, readGameFile(gameDir, fileName, kMaxPackTableFileBytes));
        } catch (const std::exception& e) {
            stockTables[kind].reset();
            gameMessages.push_back(fileMessage(fileName, e.what()));
        }
    }
    gameFolder = gameDir;

    stockStrings.reset();
    stringsStale = true;
    try {
        const std::vector<std::uint8_t> bytes = readGameFile(gameDir, "qor.csf", kMaxPackTableFileBytes);
        stockStrings = qor::content::readCsf(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        stockStrings.reset();
        gameMessages.push_back(fileMessage("qor.csf", e.what()));
    }

    stockThings.reset();
    thingLayout = {};
    thingsStale = true;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readGameFile(gameDir, "thing.bin", kMaxPackThingFileBytes);
        qor::gameFileCipher(qor::kThingKey).decipher(bytes.data(), bytes.size());
        stockThings.emplace(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        stockThings.reset();
        gameMessages.push_back(fileMessage("thing.bin", e.what()));
        return;
    }
    // The game reads a file that parses, so its types stay editable even when
    // the file can't be written back byte for byte; only a later export of
    // thing.bin needs the layout, and finds it incomplete.
    try {
        thingLayout = checkThingBin(bytes.data(), bytes.size(), *stockThings);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        thingLayout = {};
        gameMessages.push_back(fileMessage("thing.bin", e.what()));
    }
}

const qor::content::TableText* PackEditor::tableFor(std::uint8_t kind) {
    if (kind >= kPackTableCount)
        return nullptr;
    if (tableStale[kind])
        rebuildTable(kind);
    return workingTables[kind] ? &*workingTables[kind] : nullptr;
}

void PackEditor::rebuildTable(std::uint8_t kind) {
    tableStale[kind] = false;
    workingTables[kind].reset();
    if (!stockTables[kind])
        return;
    qor::content::TableText table = *stockTables[kind];
    try {
        for (const TableEdit& edit : tableEdits)
            if (edit.table == kind)
                applyEdit(table, edit);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // An edit the table's reader can't take back in (modifier.bin reads
        // its text strictly): apply the edits again one by one on copies,
        // leaving out each that fails, so the rest still show.
        table = *stockTables[kind];
        for (const TableEdit& edit : tableEdits) {
            if (edit.table != kind)
                continue;
            qor::content::TableText attempt = table;
            try {
                applyEdit(attempt, edit);
                table = std::move(attempt);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
            }
        }
    }
    if (!tableExtraText[kind].empty()) {
        // The kept text is read as its patch was: comments blanked out.
        qor::content::TableText attempt = table;
        try {
            const qor::content::TableText kept =
                qor::content::readTablePatch(static_cast<qor::content::TableKind>(kind), tableExtraText[kind]);
            attempt.appendText(kept.text);
            table = std::move(attempt);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    workingTables[kind] = std::move(table);
}

} // namespace videotools::content

#pragma once
// The text of a data table ("gamedata.bin", "monster.bin", "soundset.bin",
// "modifier.bin") or of a pack's patch of one, with the records and key/value
// entries its reader finds and the byte spans where each stands. Patches edit
// the text at those spans and read it again, so every byte a patch leaves
// alone stays as the stock file has it.

#include "qor/crypto/key_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

// A patchable data table. Other values name no table ("?").
enum class TableKind : std::uint8_t {
    GameData = 0, // "gamedata.bin"
    Monster = 1,  // "monster.bin"
    SoundSet = 2, // "soundset.bin"
    Modifier = 3, // "modifier.bin"
};
inline constexpr int kTableKindCount = 4;

// The game modes a table entry is read in.
enum class TableMode : std::uint8_t {
    Both = 0,  // no marker
    Solo = 1,  // "SOLO"
    Arena = 2, // "ARENA"
};

struct TableEntry {
    bool operator==(const TableEntry&) const = default;

    TableMode mode = TableMode::Both;
    std::string key;
    std::string value;
    std::size_t begin = 0, end = 0;             // the whole statement
    std::size_t markerBegin = 0, markerEnd = 0; // "monster.bin" markers only
    std::size_t valueBegin = 0, valueEnd = 0;
};

struct TableRecord {
    bool operator==(const TableRecord&) const = default;

    std::string name;    // empty for "gamedata.bin"
    std::string section; // "modifier.bin" only
    std::size_t nameBegin = 0, nameEnd = 0;
    std::size_t begin = 0;
    std::size_t end = 0;      // just after END; textEnd without one
    std::size_t insertAt = 0; // start of END's line; textEnd without one
    std::vector<TableEntry> entries;
};

struct TableText {
    TableKind kind = TableKind::GameData;
    std::string text; // every byte, trailing zero bytes included
    std::vector<TableRecord> records;
    std::size_t textEnd = 0; // size of text without its trailing zero bytes
    bool crlf = false;
    bool changed = false;
    bool isPatch = false;

    // Rebuilds records and textEnd from text; "modifier.bin" throws
    // qor::FormatError on a line that breaks its syntax.
    void reread();

    // Writes the value (normalized for the kind) for the mode; false when it
    // cannot be written in the table's form or the record does not exist.
    bool setValue(std::size_t record, std::string_view key, TableMode mode, std::string_view rawValue);
    // Writes a normalized value for exactly that mode.
    void putEntry(std::size_t record, std::string_view key, TableMode mode, std::string_view value);
    // Removes the key's statements of exactly that mode; how many went.
    std::size_t removeKey(std::size_t record, std::string_view key, TableMode mode);
    void insertEntryLine(std::size_t record, std::size_t offset, TableMode mode, std::string_view key,
                         std::string_view value);
    // Puts text at the end of the table (before its zero bytes), on lines of its own.
    void appendText(std::string_view piece);
    void replaceSpan(std::size_t from, std::size_t to, std::string_view replacement);

private:
    // Puts a one-word value in place of an entry's value in "monster.bin" or
    // "soundset.bin" without reading the text again; false where that does
    // not apply (the caller then splices and reads again).
    bool replaceWordValue(std::size_t record, std::size_t entry, std::string_view value);
};

// The most records and entries together that a table or patch is read
// with: far above any stock table, far below what a file of millions of
// two-byte statements would take. Past it the reader throws qor::FormatError.
inline constexpr std::size_t kMaxTableStatements = std::size_t{1} << 18;

// The stock file name of a kind; "?" for any other value.
const char* tableFileName(TableKind kind);
// The stock cipher key number of a kind's file (8 for unknown kinds).
int tableCipherKey(TableKind kind);

TableText readTableText(TableKind kind, std::string text);
// A pack's patch: a byte order mark dropped, comments blanked out.
TableText readTablePatch(TableKind kind, std::string text);
// A table read from its enciphered file (a last partial block is dropped).
TableText decipherTable(TableKind kind, const std::vector<std::uint8_t>& fileBytes, const StockKeys& keys = {});
// The enciphered file; an unchanged table gives back its file's bytes.
std::vector<std::uint8_t> encipherTable(const TableText& table, const StockKeys& keys = {});

// The readers behind reread.
void readGameDataText(std::string_view text, std::size_t textEnd, std::vector<TableRecord>& records);
void readMonsterText(std::string_view text, std::size_t textEnd, std::vector<TableRecord>& records);
void readSoundSetText(std::string_view text, std::size_t textEnd, std::vector<TableRecord>& records, bool isPatch);
void readModifierText(std::string_view text, std::size_t textEnd, std::vector<TableRecord>& records);

// True for the 18 keys a stock "soundset.bin" may hold (exact case).
bool isSoundSetKey(std::string_view key);

// "SOLO", "ARENA" or "".
std::string_view modeName(TableMode mode);
// The entry the mode reads for the key (letter case ignored), if any.
std::optional<std::size_t> findEntry(const TableRecord& record, std::string_view key, TableMode mode);
std::optional<std::string> entryValue(const TableRecord& record, std::string_view key, TableMode mode);
// The value as a table of that kind holds it; none when it cannot be written.
std::optional<std::string> normalizeTableValue(TableKind kind, std::string_view raw);
// A new entry line in the style of the record around it, line end included.
std::string composeEntryLine(const TableText& table, const TableRecord& record, TableMode mode, std::string_view key,
                             std::string_view value);

} // namespace qor::content

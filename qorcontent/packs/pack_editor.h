#pragma once
// The content pack being edited, beside the stock files of one game folder:
// the four text data tables, the string table and thing.bin as read, the
// pack's change lists, and working copies of the stock data with the pack's
// changes applied through the same appliers the game runs on a pack, so that
// what the tool shows is what the game will load. The working copies are
// rebuilt lazily: every change of a list marks its copy stale and the next
// query rebuilds it. One editor lives for the whole run of the tool, on its
// UI thread only (no locks). Edits answer a sentence or a bool and never
// throw on a user's input; only memory exhaustion propagates.

#include "qorcontent/packs/field_checks.h"
#include "qorcontent/thing_bin_layout.h"

#include "qor/content/csf_file.h"
#include "qor/content/table_text.h"
#include "qor/content/thing_patch_format.h"
#include "qor/things/thing_db.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace videotools::content {

// Table kinds as content packs number them: 0 gamedata.bin, 1 monster.bin,
// 2 soundset.bin, 3 modifier.bin.
inline constexpr std::size_t kPackTableCount = 4;

// One key of one record of a text data table that the pack sets or takes away.
struct TableEdit {
    std::uint8_t table = 0;           // table kind 0 to 3
    std::string qualifier;            // modifier.bin's section; empty elsewhere
    std::string record;               // the record's name
    std::string key;                  // as typed
    std::uint8_t mode = 0;            // 0 none, 1 SOLO, 2 ARENA
    std::optional<std::string> value; // absent: the key is taken away

    // Who must have the pack for this change to count: the documented key's
    // reader, server-only for an undocumented key.
    Scope scope() const;

    bool operator==(const TableEdit&) const = default;
};

// One key of an object type that the pack sets or takes away.
struct ThingEdit {
    std::string type;
    std::string key;
    std::optional<std::string> value; // absent: the key is taken away

    bool operator==(const ThingEdit&) const = default;
};

// An object type the pack adds, made as a copy of `like` (a stock type or an
// earlier new type).
struct NewType {
    std::string name;
    std::string like;

    bool operator==(const NewType&) const = default;
};

// One label of the string table that the pack sets, or takes away (no texts).
struct StringEdit {
    std::string label;                 // as typed
    std::vector<std::u16string> texts; // in order
    std::optional<std::string> extra;  // the speech file of the first entry

    bool operator==(const StringEdit&) const = default;
};

// A WAV file the pack supplies for one sound (kind 0, the "audio" folder) or
// dialog file (kind 1, the "dialog" folder). An empty file is a removal mark:
// the next save deletes the pack's copy.
// One game file an export of whole files writes, named within its folder.
struct WholeFile {
    enum class Kind : std::uint8_t { table, strings, dialog, soundBag, soundIndex, things };
    Kind kind = Kind::table;
    std::filesystem::path name;   // "gamedata.bin", "Dialog/<name>.wav", ...
    std::uint8_t table = 0;       // a table's kind
    std::filesystem::path source; // a dialog copy's WAV

    bool operator==(const WholeFile&) const = default;
};

struct SoundFile {
    std::uint8_t kind = 0;
    std::string name; // without ".wav"
    std::filesystem::path file;
    bool inPack = false; // `file` already is the copy inside the pack folder

    bool operator==(const SoundFile&) const = default;
};

class PackEditor {
public:
    // What the game folder holds, and the working copies.
    std::array<std::optional<qor::content::TableText>, kPackTableCount> stockTables;
    std::array<std::optional<qor::content::TableText>, kPackTableCount> workingTables;
    std::array<bool, kPackTableCount> tableStale{true, true, true, true};
    std::vector<TableEdit> tableEdits;
    // Per table kind, the text of a loaded table patch that the pack keeps as
    // it was read (records the stock table lacks).
    std::array<std::string, kPackTableCount> tableExtraText;
    std::optional<qor::things::ThingDb> stockThings;
    ThingBinLayout thingLayout;
    std::optional<qor::things::ThingDb> workingThings;
    bool thingsStale = true;
    qor::content::ProblemList thingPatchMessages;
    std::vector<ThingEdit> thingEdits;
    std::vector<NewType> newTypes;
    std::optional<qor::content::CsfFile> stockStrings;
    std::optional<qor::content::CsfFile> workingStrings;
    bool stringsStale = true;
    // What the game's reader and applier refused of the string edits at the
    // last rebuild of the working strings.
    qor::content::ProblemList stringPatchMessages;
    std::vector<StringEdit> stringEdits;
    std::vector<SoundFile> soundFiles;
    std::filesystem::path gameFolder;
    std::filesystem::path folder; // the open pack's folder; empty: no pack open
    std::string name;             // the open pack's title
    std::vector<std::string> gameMessages;
    bool dirty = false;

    // --- Queries (none changes the editor) ---

    // Entries of the five change lists together (a removal mark counts).
    std::size_t changeCount() const;
    // The most demanding scope among the pack's changes; none without changes.
    std::optional<Scope> scope() const;
    // Every scope the pack's changes have, each once, the most demanding
    // first: a pack of a server-only edit and a client-visible sound reaches
    // both the host and the players who install it.
    std::vector<Scope> scopes() const;
    Scope thingEditScope(const ThingEdit& edit) const;
    // The first edit of that identity, the key compared ignoring ASCII case.
    const TableEdit* findTableEdit(std::uint8_t table, std::string_view qualifier, std::string_view record,
                                   std::string_view key, std::uint8_t mode) const;
    // The type compared exactly, the key ignoring ASCII case.
    const ThingEdit* findThingEdit(std::string_view type, std::string_view key) const;
    const StringEdit* findStringEdit(std::string_view label) const;
    // The first entry of that kind and name (ignoring ASCII case) that has a
    // file: removal marks are passed over.
    const SoundFile* findSoundFile(std::uint8_t kind, std::string_view name) const;
    bool isNewType(std::string_view name) const;
    // The thing changes as the pack's thing.patch reads back: the new types
    // first, each with its own edits, then the changed stock types in the
    // order of their first edit (types grouped by exact name).
    std::vector<qor::content::ThingPatchBlock> thingPatchRecords() const;

    // --- Edits ---

    // False, with nothing changed, for a table kind over 3, a mode over 2, a
    // key that is not one printable word, or a value the table can't store or
    // the saved patch would read back cut at a comment.
    bool setTableValue(std::uint8_t table, std::string_view qualifier, std::string_view record, std::string_view key,
                       std::uint8_t mode, std::string_view text);
    // Records the key's removal (even where the stock record lacks it).
    // Ignored for a table kind over 3, a mode over 2 or a key that is not one
    // printable word.
    void removeTableKey(std::uint8_t table, std::string_view qualifier, std::string_view record, std::string_view key,
                        std::uint8_t mode);
    void takeAwayLabel(std::string_view label);
    // Revert one entry by its position; past the end: nothing.
    void removeTableEdit(std::size_t index);
    void removeThingEdit(std::size_t index);
    void removeStringEdit(std::size_t index);
    // An entry whose file is the pack's copy becomes a removal mark; any
    // other entry (a mark included) is erased.
    void removeSoundFile(std::size_t index);
    // Drops every change the Edit menu counts; the pack stays open and
    // unsaved, its saved sounds marked for deletion.
    void revert();
    // Closes the pack: no folder, no name, no changes. The stock data stays.
    void reset();

    // --- Stock files and working tables ---

    // Reads the game folder's four tables, "qor.csf" and "thing.bin" (names
    // matched ignoring case), deciphered with the installed stock key table.
    // Every problem becomes one line of gameMessages ("file: problem"); the
    // pack's own state is left alone.
    void openGame(const std::filesystem::path& gameDir);
    // The stock table of that kind with the pack's table edits and kept text
    // applied, rebuilt when stale; null for a kind over 3 or a table that
    // did not load. Valid until the table's next rebuild.
    const qor::content::TableText* tableFor(std::uint8_t kind);

    // --- Text, sound and new-type edits ---

    // Stores the texts of one label after the checks the game makes of the
    // pack's strings.patch; an empty list (or the stock texts) takes the
    // label's edit out. The error text, empty on success.
    std::string setTexts(std::string_view label, std::vector<std::u16string> texts, std::optional<std::string> speech);
    // Chooses the WAV for a sound (kind 0) or dialog file (kind 1; any other
    // kind is ignored); an empty file takes the pack's copy back.
    void setSoundFile(std::uint8_t kind, std::string_view soundName, const std::filesystem::path& file);
    // Takes a new type out with its edits, unless another is made like it.
    std::string removeNewType(std::string_view typeName);

    // --- Working things and strings ---

    // thing.bin with the pack's thing changes applied, rebuilt when stale;
    // null without a stock thing.bin. The address stays the same across
    // rebuilds; what it holds does not.
    const qor::things::ThingDb* workingContent();
    // qor.csf with the pack's string edits applied, through the same patch
    // text a saved pack holds; null without a stock string table.
    const qor::content::CsfFile* workingStringTable();

    // --- Type edits and new types ---

    // Whether the edit would be allowed: empty, or the sentence to show. The
    // key is rewritten in place to its trimmed, canonical spelling. No value:
    // taking the key away.
    std::string checkThingEdit(std::string_view type, std::string& key, const std::optional<std::string>& value);
    std::string setThingValue(std::string_view type, std::string_view key, std::string_view value);
    std::string removeThingKey(std::string_view type, std::string_view key);
    std::string addNewType(std::string_view typeName, std::string_view like);

    // --- The pack's files ---

    // The text of one table's patch file (kind 0 to 3), of "strings.patch"
    // and of "thing.patch": empty when the pack has nothing to write there.
    std::string tablePatchText(std::uint8_t kind) const;
    std::string stringsPatchText() const;
    std::string thingPatchText() const;

    // Writes the pack into its folder: each patch file the pack has text for,
    // the others deleted (in any letter case); the chosen WAVs copied into
    // its "audio" and "dialog" folders and the copies marked for removal
    // deleted; "pack.txt" when the folder has none. Throws on the first
    // failure (std::runtime_error without an open pack or for a sound whose
    // name is no plain file name, before anything is written;
    // std::system_error for a file that can't be written), leaving what was
    // written before and the pack unsaved.
    void save();

    // Replaces the pack by the one in `packFolder`, read with the game's own
    // parsers; every problem met is one line of the result, in order, and
    // nothing is thrown for the pack's content. The pack is then saved.
    std::vector<std::string> load(const std::filesystem::path& packFolder, std::string_view packName);

    // Writes the pack's effect as whole game files into `target` (made when
    // missing): the changed tables, "qor.csf", the dialog WAVs in "Dialog",
    // "Audio.bag" with "Audio.idx", "thing.bin", in that order. Returns the
    // paths written. What the pack changes but the export can't write is a
    // line of `notes`, when given. Throws on the first failure; what was
    // written before stays. A game folder as target is refused before
    // anything is written.
    std::vector<std::filesystem::path> exportWholeFiles(const std::filesystem::path& target,
                                                        std::vector<std::string>* notes = nullptr);
    // Exactly the files exportWholeFiles writes, in its order (the export
    // writes this list); what the pack changes but the export leaves out is
    // a line of `notes`, when given.
    std::vector<WholeFile> wholeFiles(std::vector<std::string>* notes = nullptr);

private:
    void rebuildTable(std::uint8_t kind);
};

} // namespace videotools::content

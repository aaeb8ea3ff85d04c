#pragma once
// Every record of an opened game that the content tool can show, in tables,
// with a lookup by reference (resolved every frame by the views) and one by
// kind and name, and a search by name.

#include "qorcontent/gamefiles/game_files.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace videotools::content {

enum class RecordKind : std::uint8_t {
    Type = 0,
    Spell = 1,
    Ability = 2,
    SoundEvent = 3,
    Avnt = 4,
    Floor = 5,
    Edge = 6,
    Wall = 7,
    NamedImage = 8,
    Weapon = 9,
    Armour = 10,
    Modifier = 11,
    Tuning = 12,
    Monster = 13,
    SoundSet = 14,
    String = 15,
    Audio = 16,
    File = 17,
    ImageView = 18,
};

// The identity of a record: its table's kind, its own kind and its position
// in the collection it comes from.
struct RecordRef {
    TableType table = TableType::Things;
    RecordKind kind = RecordKind::Type;
    std::uint32_t id = 0;

    // table in bits 40 and up, kind in bits 32 to 39, id in bits 0 to 31.
    std::uint64_t key() const {
        return (static_cast<std::uint64_t>(table) << 40) + (static_cast<std::uint64_t>(kind) << 32) + id;
    }
    bool operator==(const RecordRef&) const = default;
};

struct Record {
    TableType table = TableType::Things;
    RecordKind kind = RecordKind::Type;
    std::uint32_t id = 0;
    std::string name;
    std::string detail;
    // The picture shown beside it in lists; -1 for none.
    std::int32_t image = -1;
    // `name` with ASCII capitals lowered: what the search matches.
    std::string key;

    Record(TableType table, RecordKind kind, std::uint32_t id, std::string name, std::string detail = {},
           std::int32_t image = -1);

    RecordRef ref() const { return {table, kind, id}; }
};

struct RecordGroup {
    std::string name;
    std::vector<std::uint32_t> members; // positions in the table's records
};

struct RecordTable {
    TableType kind = TableType::Things;
    std::string title;
    std::vector<Record> records;
    std::vector<RecordGroup> groups; // empty for a table without sub-headings
    // False when the game file behind it failed to load.
    bool loaded = true;

    // One group per distinct key (compared exactly), `keys` holding one key
    // per record in record order; sorted by name with qor::lessIgnoringCase when
    // `sorted`, else in the order each key first appears.
    void makeGroups(const std::vector<std::string>& keys, bool sorted);
};

// Where a record stands: its table's position and its own in that table.
struct RecordPlace {
    std::uint32_t table = 0;
    std::uint32_t record = 0;
};

// The key of the name lookup: kinds whose names match in any letter case
// (thing types, sound events, monsters, sound sets, strings, sounds, files)
// give the kind byte and the lowered name; the others the kind byte plus 0x80
// and the name as it is, so the two groups never collide.
std::string recordNameKey(RecordKind kind, std::string_view name);

class RecordIndex {
public:
    std::vector<RecordTable> tables;
    std::unordered_map<std::uint64_t, RecordPlace> byRef;
    std::unordered_map<std::string, RecordRef> byName;

    // The record tree of an opened game folder: every table and file list as
    // a heading, the long ones with sub-headings, then both lookups filled.
    // A table or list the files lack gives an empty heading or none.
    static RecordIndex build(const GameFiles& files);

    // Shows the working things' types past `stockCount` (the types a content
    // pack adds) as the "Things" heading's last records, under a first
    // sub-heading of their own, in place of those shown before; then refills
    // both lookups. Nothing without a "Things" heading.
    void addPackTypes(const qor::things::ThingDb& things, std::size_t stockCount);

    // The record with that reference's key, or null; a reference kept from
    // an earlier index finds the record that now has its key.
    const Record* record(const RecordRef& ref) const;
    const RecordTable* tableOf(const RecordRef& ref) const;

    // Records whose key holds the lowered query anywhere (every record for an
    // empty query), in table and record order, at most `limit` of them.
    std::vector<RecordRef> search(std::string_view query, std::size_t limit) const;

    // The record stored under recordNameKey(kind, name), or nothing.
    std::optional<RecordRef> find(RecordKind kind, std::string_view name) const;

    std::size_t recordCount() const { return byRef.size(); }

    // Refills both lookups from the tables; the first record that gives a
    // key keeps it.
    void reindex();

private:
    const RecordPlace* placeOf(const RecordRef& ref) const;
};

// What the index build adds its tables through.
struct RecordIndexBuilder {
    const GameFiles& files;
    RecordIndex& index;

    // A new empty table, loaded as the status entry of its kind says (true
    // without one). Fill it before adding the next: appending may move it.
    RecordTable& addTable(TableType kind, std::string title);

    // A table titled with the kind's name holding one file record per path
    // (named by the file name), always loaded.
    RecordTable& addFileTable(TableType kind, const std::vector<std::filesystem::path>& paths);
};

} // namespace videotools::content

#include "qorcontent/gamefiles/record_index.h"

#include "qor/core/ascii_case.h"

#include <utility>

namespace videotools::content {

namespace {

// The kinds whose names are looked up in any letter case.
bool caseFreeNames(RecordKind kind) {
    switch (kind) {
        case RecordKind::Type:
        case RecordKind::SoundEvent:
        case RecordKind::Monster:
        case RecordKind::SoundSet:
        case RecordKind::String:
        case RecordKind::Audio:
        case RecordKind::File:
            return true;
        default:
            return false;
    }
}

// Below this many names a walk over them beats hashing the key.
constexpr std::size_t kNameWalkLimit = 20;

} // namespace

Record::Record(TableType tableKind, RecordKind recordKind, std::uint32_t position, std::string shownName,
               std::string shownDetail, std::int32_t picture)
    : table(tableKind),
      kind(recordKind),
      id(position),
      name(std::move(shownName)),
      detail(std::move(shownDetail)),
      image(picture),
      key(qor::lowerAscii(name)) {}

std::string recordNameKey(RecordKind kind, std::string_view name) {
    const auto kindByte = static_cast<std::uint8_t>(kind);
    std::string key;
    key.reserve(name.size() + 1);
    if (caseFreeNames(kind)) {
        key.push_back(static_cast<char>(kindByte));
        key += qor::lowerAscii(name);
    } else {
        key.push_back(static_cast<char>(static_cast<std::uint8_t>(kindByte + 0x80)));
        key += name;
    }
    return key;
}

const RecordPlace* RecordIndex::placeOf(const RecordRef& ref) const {
    const auto it = byRef.find(ref.key());
    if (it == byRef.end())
        return nullptr;
    const RecordPlace& place = it->second;
    // The lookups are refilled after every change of the tables; a place
    // that no longer stands is no record.
    if (place.table >= tables.size() || place.record >= tables[place.table].records.size())
        return nullptr;
    return &place;
}

const Record* RecordIndex::record(const RecordRef& ref) const {
    const RecordPlace* place = placeOf(ref);
    return place ? &tables[place->table].records[place->record] : nullptr;
}

const RecordTable* RecordIndex::tableOf(const RecordRef& ref) const {
    const RecordPlace* place = placeOf(ref);
    return place ? &tables[place->table] : nullptr;
}

std::vector<RecordRef> RecordIndex::search(std::string_view query, std::size_t limit) const {
    const std::string needle = qor::lowerAscii(query);
    std::vector<RecordRef> found;
    if (limit == 0)
        return found;
    for (const RecordTable& table : tables)
        for (const Record& r : table.records)
            if (needle.empty() || r.key.find(needle) != std::string::npos) {
                found.push_back(r.ref());
                if (found.size() >= limit)
                    return found;
            }
    return found;
}

std::optional<RecordRef> RecordIndex::find(RecordKind kind, std::string_view name) const {
    const std::string key = recordNameKey(kind, name);
    if (byName.size() <= kNameWalkLimit) {
        for (const auto& [k, ref] : byName)
            if (k == key)
                return ref;
        return std::nullopt;
    }
    const auto it = byName.find(key);
    if (it == byName.end())
        return std::nullopt;
    return it->second;
}

void RecordIndex::reindex() {
    byRef.clear();
    byName.clear();
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const std::vector<Record>& records = tables[t].records;
        for (std::size_t r = 0; r < records.size(); ++r) {
            const Record& record = records[r];
            byRef.try_emplace(record.ref().key(),
                              RecordPlace{static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(r)});
            byName.try_emplace(recordNameKey(record.kind, record.name), record.ref());
        }
    }
}

RecordTable& RecordIndexBuilder::addTable(TableType kind, std::string title) {
    const FileStatus* status = files.findStatus(kind);
    RecordTable table;
    table.kind = kind;
    table.title = std::move(title);
    table.loaded = status ? status->loaded : true;
    index.tables.push_back(std::move(table));
    return index.tables.back();
}

RecordTable& RecordIndexBuilder::addFileTable(TableType kind, const std::vector<std::filesystem::path>& paths) {
    RecordTable& table = addTable(kind, std::string(tableTypeName(kind)));
    table.records.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        table.records.emplace_back(kind, RecordKind::File, static_cast<std::uint32_t>(i), paths[i].filename().string());
    table.loaded = true;
    return table;
}

} // namespace videotools::content

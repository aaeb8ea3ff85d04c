#pragma once
// The links of a record view: from a record to the records it names and to
// those that name it, each a line of text and, when a record of that kind
// bears the name in the opened game files, that record's reference.

#include "qorcontent/gamefiles/game_files.h"
#include "qorcontent/gamefiles/record_index.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace videotools::content {

struct RecordLink {
    std::string text;
    // Absent when no record of the kind bears the name.
    std::optional<RecordRef> target;
};

// Appends a link with `text` whose target is the record of `kind` named
// `name`; nothing for an empty name. The text is made valid UTF-8.
void addLink(std::vector<RecordLink>& links, const RecordIndex& index, std::string_view text, RecordKind kind,
             std::string_view name);

// The links of the record `ref` names, in each kind's order; empty when the
// index holds no such record, or when its id lies outside its table in
// these files. Reads the files and the index only; throws nothing for bad
// data.
std::vector<RecordLink> recordLinks(const GameFiles& files, const RecordIndex& index, const RecordRef& ref);

// The last part of a '/'-separated name without its extension (from its last
// dot; a part whose only dot leads it, "." and ".." have none).
std::string_view nameStem(std::string_view name);

} // namespace videotools::content

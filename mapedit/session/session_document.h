#pragma once

// A whole map document as the session's peers exchange it ("QSXD"): the map
// bytes the map writer makes, plus what a map file does not keep (object ids
// and ordering keys, id counters, polygon and group keys, the script source,
// the map's name), so that a member holds the host's document ids included.

#include "mapedit/document/map_document.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::mapedit {

// The most objects a session document holds: what a game can hold, its live
// objects numbered in 15 bits. Held in memory, an object takes many times
// its bytes, so a document past it is refused before its objects are read.
inline constexpr std::uint32_t sessionDocumentObjectCap = 0x7FFF;

// Throws what the map writer throws for a document it cannot write.
std::vector<std::uint8_t> encodeSessionDocument(const MapDocument& doc, const things::ThingDb& things);
// FormatError "session document: ..." or the map reader's errors; past the
// cap, "session document: N objects, more than a game holds (32767 at
// most)". Ids that
// edits would reuse (an object id 0 or not below the next object id, keys
// not one per record, 0, repeated or not below their counter) fail with
// "session document: bad ids or id counters".
MapDocument decodeSessionDocument(const std::uint8_t* data, std::size_t size, const things::ThingDb& things);
// Exactly what a member holds after receiving the document.
MapDocument copyThroughSessionDocument(const MapDocument& doc, const things::ThingDb& things);

} // namespace qor::mapedit

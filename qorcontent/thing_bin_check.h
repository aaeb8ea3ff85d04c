#pragma once

#include "qorcontent/thing_bin_layout.h"

#include "qor/things/thing_db.h"

#include <cstdint>

namespace videotools::content {

// Walks deciphered stock thing.bin data section by section, records what the
// database does not keep (section grouping and order, the types' sub-record
// places and marker spellings, replaced sub-records, AVNT key order), writes
// each section again from `db` and compares the bytes. `db` must have been
// parsed from these same bytes, with no content pack applied.
//
// Returns the layout, `complete` set, only when every section up to the end
// tag wrote back identically; otherwise throws: qor::FormatError for data it
// cannot walk or a section that differs (its text shows both versions around
// the first differing byte), or the writer's own exception.
ThingBinLayout checkThingBin(const std::uint8_t* data, std::uint64_t size, const qor::things::ThingDb& db);

} // namespace videotools::content

#pragma once

#include "qorcontent/thing_bin_layout.h"

#include "qor/core/byte_writer.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <vector>

namespace videotools::content {

// One section, tag included, from the records at section.first. `typeIndex`
// picks the type's recorded parts for a THNG section. A record index past the
// database's list throws std::out_of_range.
void putThingBinSection(qor::ByteWriter& out, const qor::things::ThingDb& db,
                        const std::vector<std::vector<TypePart>>& typeParts,
                        const std::vector<std::vector<std::uint8_t>>& avntKeys, const ThingBinSection& section,
                        std::uint64_t typeIndex);

// The deciphered data of thing.bin: the layout's sections in order (THNG
// sections of types the database no longer has are skipped), then the types
// no section covered (those a pack added), the end tag and zero bytes up to a
// multiple of 8. For an unchanged stock database and the layout its check
// recorded, the stock data byte for byte up to the end tag.
std::vector<std::uint8_t> writeThingBin(const qor::things::ThingDb& db, const ThingBinLayout& layout);

// The same, enciphered with the thing.bin key of `keys` (by default the
// installed key table): the file's bytes.
std::vector<std::uint8_t> writeThingBinEnciphered(const qor::things::ThingDb& db, const ThingBinLayout& layout,
                                                  const qor::StockKeys& keys = {});

} // namespace videotools::content

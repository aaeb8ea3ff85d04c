#pragma once

#include "qor/map/object_data.h"
#include "qor/map/undecoded_xfer.h"

#include <cstdint>
#include <functional>

namespace qor {
class ByteReader;
class ByteWriter;
} // namespace qor

namespace qor::map {

// Writes one object record embedded in a monster generator in place of its
// stored bytes (the map writer re-encodes it); empty: the stored bytes.
using TemplateHook = std::function<void(ByteWriter&, const ObjectRecord&)>;

} // namespace qor::map

namespace qor::map::xfer {

// A monster generator's record, kept as stored until its layout is decoded.
// Its embedded records are padded relative to the start of the generator's
// object bytes, which is why its reader and writer take `base`.
struct MonsterGenerator : UndecodedXfer {
    bool operator==(const MonsterGenerator&) const = default;
};

MonsterGenerator readMonsterGenerator(ByteReader& r, std::uint16_t version, std::uint64_t base);
void putMonsterGenerator(ByteWriter& w, const MonsterGenerator& rec, std::uint16_t version,
                         std::uint64_t base, const TemplateHook& templateHook);

} // namespace qor::map::xfer

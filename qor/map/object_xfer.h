#pragma once

#include "qor/core/core_fwd.h"
#include "qor/map/object_header.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qor::map {

// One object's record parsed: its xfer version, its header and the bytes of
// its kind's xfer data (everything after the header, decoded separately).
struct ObjectXfer {
    std::uint16_t version = 60;
    ObjectHeader header;
    std::vector<std::uint8_t> data;

    ObjectXfer() = default;
    // Parses record bytes; throws FormatError labelled "object xfer".
    explicit ObjectXfer(std::span<const std::uint8_t> bytes);

    // The number of bytes that `version` and the header take when written:
    // the offset of the xfer data within the record.
    std::uint64_t headerSize() const;
    void writeTo(ByteWriter& w) const;
    std::vector<std::uint8_t> bytes() const;

    bool operator==(const ObjectXfer&) const = default;
};

inline constexpr std::uint16_t minXferVersion = 40;

} // namespace qor::map

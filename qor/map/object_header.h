#pragma once

#include "qor/core/core_fwd.h"
#include "qor/map/script_handler.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::map {

// The optional details of an object record. Defined outside ObjectHeader so
// that its default member initialisers are complete where optional<> needs them.
struct ObjectDetails {
    std::uint32_t flags = 0;
    std::string scriptName;
    std::uint8_t team = 0;
    // How many of the records that follow this one it carries.
    std::uint8_t inventoryCount = 0;
    std::vector<std::uint32_t> ownedObjects;
    std::uint32_t xStatus = 0;
    std::optional<ScriptHandler> onPickup; // header versions 63 and 64
    std::optional<std::uint32_t> decay;    // header version 64

    bool operator==(const ObjectDetails&) const = default;
};

// The common head of every object record: where the object is, how maps and
// scripts name it and, optionally, its details.
struct ObjectHeader {
    using Details = ObjectDetails;

    std::uint16_t version = 61;
    std::uint32_t extent = 0;
    std::uint32_t scriptId = 0;
    float x = 0;
    float y = 0;
    // Any non-zero value means the details follow; the value is kept.
    std::uint8_t detailsFlag = 0;
    std::optional<Details> details;

    bool operator==(const ObjectHeader&) const = default;
};

inline constexpr std::uint16_t minObjectHeaderVersion = 61;
inline constexpr std::uint16_t maxObjectHeaderVersion = 64;

// Reads a header at the reader's position; failures carry the reader's label.
ObjectHeader readObjectHeader(ByteReader& r);
// Appends the header, one put per field; refuses inconsistent headers.
void writeObjectHeader(ByteWriter& w, const ObjectHeader& h);

} // namespace qor::map

#pragma once

#include "qor/things/things_fwd.h"

#include <cstdint>
#include <string>

namespace qor::map {

// A thing type's CLASS and SUBCLASS bits, which decide optional parts of some
// object record kinds.
struct XferTypeBits {
    std::uint32_t classBits = 0;
    std::uint32_t subclassBits = 0;

    bool operator==(const XferTypeBits&) const = default;
};

// What a thing type contributes to the object record codec.
struct XferTypeInfo {
    std::string kind; // the type's XFER value, "DefaultXfer" without one
    std::uint32_t classBits = 0;
    std::uint32_t subclassBits = 0;

    XferTypeBits bits() const { return {classBits, subclassBits}; }
};

} // namespace qor::map

namespace qor::things {

// The record kind and type bits of a thing type.
map::XferTypeInfo xferName(const ThingType& type);

} // namespace qor::things

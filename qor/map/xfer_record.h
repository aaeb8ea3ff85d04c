#pragma once

#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_fixtures.h"
#include "qor/map/xfer_items.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qor/map/xfer_monster_generator.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

namespace qor::map::xfer {

// The record of a kind that stores no data.
struct Default {
    bool operator==(const Default&) const = default;
};

inline Default readDefault(ByteReader&, std::uint16_t, XferTypeBits) {
    return {};
}
inline void putDefault(ByteWriter&, const Default&, std::uint16_t) {}

// The whole xfer data of a record older than version 60, kept as stored.
struct RawBytes {
    std::vector<std::uint8_t> bytes;
    bool operator==(const RawBytes&) const = default;
};

} // namespace qor::map::xfer

namespace qor::map {

// One object's kind data decoded: one alternative per line of
// xfer_kinds.def, in its order, then RawBytes for data older than version 60.
using XferRecord = std::variant<
#define QOR_XFER_KIND(Type, name, version) xfer::Type,
#include "qor/map/xfer_kinds.def"
#undef QOR_XFER_KIND
    xfer::RawBytes>;

// The number of kinds: the alternatives before RawBytes.
inline constexpr std::size_t xferKindCount = std::variant_size_v<XferRecord> - 1;
inline constexpr std::size_t rawBytesAlternative = xferKindCount;

// The alternative that holds T (the first, should T be listed twice).
template <class T, std::size_t I = 0>
consteval std::size_t xferAlternativeOf() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, XferRecord>, T>)
        return I;
    else
        return xferAlternativeOf<T, I + 1>();
}

} // namespace qor::map

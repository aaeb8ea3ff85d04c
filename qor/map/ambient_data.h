#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qor::map {

// The "AmbientData" section: the light where no polygon holds the view's
// centre. The components are stored as 32-bit numbers; the view clamps them
// to 255, the section keeps them as stored.
struct AmbientData {
    std::uint16_t version = 1; // any value is read
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;

    bool operator==(const AmbientData&) const = default;
};

// Exactly 14 bytes.
AmbientData readAmbientData(std::span<const std::uint8_t> bytes);
void putAmbientData(ByteWriter& w, const AmbientData& ambient);
inline void putAmbientData(const AmbientData& ambient, ByteWriter& w) {
    putAmbientData(w, ambient);
}
std::vector<std::uint8_t> writeAmbientData(const AmbientData& ambient);

} // namespace qor::map

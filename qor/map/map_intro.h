#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qor::map {

// The "MapIntro" section: the text shown when the map starts.
struct MapIntro {
    std::uint16_t version = 1; // any value is read and written back
    std::string text;          // any bytes, NULs included
    // The stored length when it was 0 or negative (the text is then empty),
    // so that such a section writes back as it was; 0 otherwise.
    std::int32_t storedLength = 0;

    bool operator==(const MapIntro&) const = default;
};

MapIntro readMapIntro(std::span<const std::uint8_t> bytes);
// The text's bytes go out one put a byte.
void putMapIntro(ByteWriter& w, const MapIntro& intro);
inline void putMapIntro(const MapIntro& intro, ByteWriter& w) {
    putMapIntro(w, intro);
}
std::vector<std::uint8_t> writeMapIntro(const MapIntro& intro);

} // namespace qor::map

// Any bytes as a palette file: no crash, every failure one of the reader's
// texts; a palette that decodes starts with PALETTE and holds each table at
// its own size or not at all.

#include "qorcontent/gamefiles/palette.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

bool knownFailure(std::string_view text) {
    if (text.starts_with("an unknown section at ") || text == "no PALETTE section first")
        return true;
    for (std::string_view name : {"PALETTE", "LOOKUPTABLE", "SHADEMAP", "TRANSMAP"})
        if (text == std::string(name) + " cut short")
            return true;
    return false;
}

bool sized(std::size_t size, std::size_t expected) {
    return size == 0 || size == expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace videotools::content;
    Palette p;
    try {
        p = parsePalette(data, size);
    } catch (const std::runtime_error& e) {
        if (!knownFailure(e.what()))
            std::abort();
        return 0;
    }
    if (p.sections.empty() || p.sections.front() != "PALETTE" || !sized(p.lookupTable.size(), kLookupTableBytes) ||
        !sized(p.shadeMap.size(), kShadeMapBytes) || !sized(p.blendTable.size(), kBlendTableBytes))
        std::abort();
    return 0;
}

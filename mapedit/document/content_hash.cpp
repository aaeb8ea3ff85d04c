#include "mapedit/document/content_hash.h"

namespace qor::mapedit {

std::uint64_t contentHash(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t prime = 0x100000001b3ull;
    std::uint64_t h = contentHashBasis;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes 8 to 11 still take their multiplication, so positions count.
        if (i < 8 || i > 11)
            h ^= bytes[i];
        h *= prime;
    }
    return h ^ static_cast<std::uint64_t>(bytes.size());
}

} // namespace qor::mapedit

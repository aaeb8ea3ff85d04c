#include "client/utf8_to_utf16.h"

#include <cstdint>

namespace qor::client {

std::u16string utf8ToUtf16(const char* data, std::size_t size) {
    std::u16string out;
    out.reserve(size);
    const auto* p = reinterpret_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    while (i < size) {
        const std::uint32_t lead = p[i];
        const std::size_t after = size - i - 1;
        if (lead >= 0xF0 && after >= 3) {
            const std::uint32_t cp =
                (lead & 7) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
            out.push_back(cp > 0xFFFF ? u'?' : static_cast<char16_t>(cp));
            i += 4;
        } else if (lead >= 0xE0 && after >= 2) {
            out.push_back(static_cast<char16_t>((lead & 0x0F) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu)));
            i += 3;
        } else if (lead >= 0xC0 && after >= 1) {
            out.push_back(static_cast<char16_t>((lead & 0x1F) << 6 | (p[i + 1] & 0x3Fu)));
            i += 2;
        } else {
            out.push_back(static_cast<char16_t>(lead));
            i += 1;
        }
    }
    return out;
}

} // namespace qor::client

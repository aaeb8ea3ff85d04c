#include "client/message_bytes.h"

#include "qor/strings/text_conversion.h"

namespace qor::client {

std::string MessageBytes::text8(std::size_t offset, std::size_t max) const {
    std::string out;
    for (std::size_t i = 0; i < max && offset + i < size; ++i) {
        const std::uint8_t b = data[offset + i];
        if (b == 0)
            break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string MessageBytes::text16(std::size_t offset, std::size_t max) const {
    std::u16string units;
    for (std::size_t i = 0; i < max && has(offset + 2 * i, 2); ++i) {
        const char16_t u = static_cast<char16_t>(qor::loadLe16(data + offset + 2 * i));
        if (u == 0)
            break;
        units.push_back(u);
    }
    return qor::strings::toUtf8(units);
}

} // namespace qor::client

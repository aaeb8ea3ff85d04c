#include "qor/net/utf16_field.h"

#include "qor/core/endian.h"

namespace qor::net {

std::u16string utf16FromField(const std::uint8_t* bytes, std::size_t length) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        const auto unit = static_cast<char16_t>(loadLe16(bytes + i));
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

} // namespace qor::net

#include "qorcontent/gamefiles/name_order.h"

#include "qor/core/ascii_case.h"

#include <algorithm>

namespace videotools::content {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(qor::asciiLower(static_cast<unsigned char>(c)));
    return out;
}

bool lessNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = qor::asciiLower(static_cast<unsigned char>(a[i]));
        const unsigned char y = qor::asciiLower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace videotools::content

#include "qorcontent/views/zero_bytes.h"

namespace videotools::gui {

std::string zerosShown(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '\0')
            out += kZeroMark;
        else
            out += c;
    }
    return out;
}

std::string zerosKept(std::string_view shown) {
    std::string out;
    out.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size();) {
        if (shown.substr(i, kZeroMark.size()) == kZeroMark) {
            out += '\0';
            i += kZeroMark.size();
        } else {
            out += shown[i++];
        }
    }
    return out;
}

bool zerosShowable(std::string_view bytes) {
    return bytes.find('\0') == std::string_view::npos || bytes.find(kZeroMark) == std::string_view::npos;
}

} // namespace videotools::gui

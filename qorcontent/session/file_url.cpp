#include "qorcontent/session/file_url.h"

#include <system_error>

namespace videotools::gui {

std::string fileUrl(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    const std::string text = absolute.generic_string();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    if (text.empty() || text.front() != '/')
        url += '/'; // a drive letter
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~' || b == '/' || b == ':';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[b >> 4];
            url += kHex[b & 15];
        }
    }
    return url;
}

} // namespace videotools::gui

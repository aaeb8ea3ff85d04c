#include "server/edit_session/log_text.h"

namespace qor::server {

std::string logText(std::string_view text, std::size_t limit) {
    std::string out = cutUtf8(text, limit);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            c = '?';
    }
    return out;
}

} // namespace qor::server

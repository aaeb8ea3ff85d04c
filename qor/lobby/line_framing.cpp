#include "qor/lobby/line_framing.h"

#include "qor/lobby/lobby_limits.h"

#include <cstring>

namespace qor::lobby {

bool splitLines(std::string& buffer, const std::uint8_t* bytes, std::size_t count,
                const std::function<void(std::string_view)>& handler) {
    // Lines are found in the chunk where it can be, so that a flood of short
    // lines does not grow the buffer; only an unfinished tail is kept.
    const char* data = reinterpret_cast<const char*>(bytes);
    std::size_t at = 0;
    while (at < count) {
        const void* found = std::memchr(data + at, '\n', count - at);
        if (found == nullptr) {
            if (buffer.size() + (count - at) > kMaxServerLine + 1) { // one CR may still precede the LF
                buffer.clear();
                return false;
            }
            buffer.append(data + at, count - at);
            return true;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        std::string_view line;
        if (buffer.empty()) {
            line = std::string_view(data + at, end - at);
        } else {
            buffer.append(data + at, end - at);
            line = buffer;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kMaxServerLine) {
            buffer.clear();
            return false;
        }
        handler(line);
        buffer.clear();
        at = end + 1;
    }
    return true;
}

} // namespace qor::lobby

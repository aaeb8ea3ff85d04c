#include "modes/server/mod_log.h"

#include <memory>

namespace qor::modes::script {

std::string cutModLogLine(std::string_view text) {
    if (text.size() <= kMaxModLogLineBytes)
        return std::string(text);
    std::size_t end = kMaxModLogLineBytes;
    // Back to the start of a UTF-8 sequence, so the cut line stays valid.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "... (cut: " + std::to_string(text.size()) + " bytes in all)";
}

std::function<void(std::string_view)> queuedModLog(std::function<void(const std::string&)> writer) {
    std::shared_ptr<LineQueue> queue = luau::scriptOutputQueue(std::move(writer));
    return [queue](std::string_view line) { queue->post(std::string(line)); };
}

} // namespace qor::modes::script

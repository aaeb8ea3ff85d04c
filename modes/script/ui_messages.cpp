#include "modes/script/ui_messages.h"

namespace qor::modes::script {

std::optional<std::vector<std::uint8_t>> makeModeMessage(std::uint8_t code, UiMessageKind kind,
                                                         std::span<const std::uint8_t> payload) {
    if (payload.size() > kMaxModeUiPayload)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(kModeUiHeaderBytes + payload.size());
    out.push_back(code);
    out.push_back(static_cast<std::uint8_t>(kind));
    appendU16(out, static_cast<std::uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace qor::modes::script

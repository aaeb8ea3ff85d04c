#include "qor/net/text_messages.h"

#include <algorithm>

namespace qor::net {

TextMessage makeTextMessage(std::uint16_t speaker, std::u16string_view text, std::uint16_t x, std::uint16_t y,
                            std::uint8_t flags) {
    text = text.substr(0, std::min(text.size(), kMaxChatCharacters));
    const bool narrow = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 128; });
    TextMessage m;
    m.speaker = speaker;
    m.flags = static_cast<std::uint8_t>(flags | (narrow ? 0x02 : 0x04));
    m.x = x;
    m.y = y;
    m.count = static_cast<std::uint8_t>(text.size() + 1);
    for (char16_t c : text) {
        m.text.push_back(static_cast<std::uint8_t>(c & 0xFF));
        if (!narrow)
            m.text.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    m.text.insert(m.text.end(), narrow ? 1 : 2, 0);
    return m;
}

ServerCmd makeServerCmd(std::uint16_t playerId, std::u16string_view text) {
    text = text.substr(0, std::min<std::size_t>(text.size(), 255));
    ServerCmd m;
    m.playerId = playerId;
    m.length = static_cast<std::uint8_t>(text.size());
    for (char16_t c : text) {
        m.text.push_back(static_cast<std::uint8_t>(c & 0xFF));
        m.text.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    m.text.insert(m.text.end(), 2, 0);
    return m;
}

} // namespace qor::net

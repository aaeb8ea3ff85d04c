#include "script/builtin_messages.h"

#include "qor/core/float_to_int.h"

namespace qor::script {

namespace {

void put16(std::vector<std::uint8_t>& out, float value) {
    std::uint32_t v = static_cast<std::uint32_t>(qor::floatToInt32(static_cast<double>(value)));
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

std::vector<std::uint8_t> effectMessage(std::uint8_t code, EffectKind kind, float x1, float y1, float x2, float y2) {
    std::vector<std::uint8_t> out;
    if (kind != EffectKind::point && kind != EffectKind::ray && kind != EffectKind::burst)
        return out;
    out.push_back(code);
    put16(out, x1);
    put16(out, y1);
    if (kind == EffectKind::ray) {
        put16(out, x2);
        put16(out, y2);
    } else if (kind == EffectKind::burst) {
        out.push_back(static_cast<std::uint8_t>(qor::floatToInt32(static_cast<double>(x2))));
    }
    return out;
}

std::vector<std::uint8_t> musicEventMessage(std::int32_t track, std::int32_t volume) {
    return {kMsgMusicEvent, static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(volume)};
}

std::vector<std::uint8_t> messagesKillMessage() {
    return {kMsgMessagesKill};
}

std::vector<std::uint8_t> journalMessage(std::uint8_t subKind, std::string_view name, std::uint16_t type) {
    std::vector<std::uint8_t> out(68, 0);
    out[0] = kMsgJournalMsg;
    out[1] = subKind;
    name = name.substr(0, name.find('\0'));
    for (std::size_t i = 0; i < name.size() && i < 64; ++i)
        out[2 + i] = static_cast<std::uint8_t>(name[i]);
    out[66] = static_cast<std::uint8_t>(type);
    out[67] = static_cast<std::uint8_t>(type >> 8);
    return out;
}

} // namespace qor::script

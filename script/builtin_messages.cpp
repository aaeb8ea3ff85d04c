#include "script/builtin_messages.h"

#include "qor/core/float_to_int.h"
#include "qor/net/fx_message.h"
#include "qor/net/game_messages.h"
#include "qor/net/message_codec.h"
#include "qor/net/message_table.h"

#include <array>
#include <type_traits>
#include <variant>

namespace qor::script {

std::vector<std::uint8_t> effectMessage(std::uint8_t code, EffectKind kind, float x1, float y1, float x2, float y2) {
    std::size_t count = kind == EffectKind::point ? 2 : kind == EffectKind::ray ? 4 : kind == EffectKind::burst ? 3 : 0;
    if (count == 0)
        return {};
    // The record of this code, from a zeroed message of its length; its
    // fields then take the coordinates in order (truncated toward zero, low
    // bits kept), and the catalogue's encoder writes it.
    const std::uint16_t size = qor::net::messageInfo(code).sizeToClient;
    if (size == 0)
        return {};
    std::vector<std::uint8_t> zeroed(size, 0);
    zeroed[0] = code;
    std::optional<qor::net::FxMessage> message = qor::net::decodeFxMessage(zeroed.data(), zeroed.size());
    if (!message)
        return {};
    const std::array<std::int32_t, 4> values = {
        qor::floatToInt32(static_cast<double>(x1)), qor::floatToInt32(static_cast<double>(y1)),
        qor::floatToInt32(static_cast<double>(x2)), qor::floatToInt32(static_cast<double>(y2))};
    std::visit(
        [&](auto& record) {
            std::size_t next = 0;
            visitFields(record, [&](auto& field) {
                using Field = std::remove_reference_t<decltype(field)>;
                if constexpr (std::is_integral_v<Field>) {
                    if (next < count)
                        field = static_cast<Field>(static_cast<std::uint32_t>(values[next]));
                }
                ++next;
            });
        },
        *message);
    return qor::net::encodeFxMessage(*message);
}

std::vector<std::uint8_t> musicEventMessage(std::int32_t track, std::int32_t volume) {
    qor::net::MusicEvent m;
    m.music = static_cast<std::uint8_t>(track);
    m.value2 = static_cast<std::uint8_t>(volume);
    return qor::net::encodeToBytes(m);
}

std::vector<std::uint8_t> messagesKillMessage() {
    return qor::net::encodeToBytes(qor::net::MessagesKill{});
}

std::vector<std::uint8_t> journalMessage(std::uint8_t subKind, std::string_view name, std::uint16_t type) {
    qor::net::JournalMsg m;
    m.operation = subKind;
    name = name.substr(0, name.find('\0'));
    m.key.fill(0);
    for (std::size_t i = 0; i < name.size() && i < m.key.size(); ++i)
        m.key[i] = name[i];
    m.kind = type;
    return qor::net::encodeToBytes(m);
}

} // namespace qor::script

// Every game message decoder over arbitrary bytes, chosen by code and
// sub-code, in both directions: the record codecs, the player input, the
// effect union and the update stream. What decodes must encode back to the
// bytes it was read from.

#include "qor/core/format_error.h"
#include "qor/net/fx_message.h"
#include "qor/net/message_table.h"
#include "qor/net/player_input.h"
#include "qor/net/tests/message_catalogue.h"
#include "qor/net/update_stream.h"

#include <cstdlib>
#include <cstring>

namespace {

using qor::net::Direction;

void check(bool ok) {
    if (!ok)
        std::abort();
}

void recordCodec(const std::uint8_t* m, std::size_t n) {
    const std::uint8_t sub = n >= 2 ? m[1] : 0;
    qor::net::withMessageType(m[0], sub, [&]<class M>() {
        const std::size_t header = qor::net::subCodeOf<M>() >= 0 ? 2 : 1;
        if (n < header)
            return;
        qor::ByteReader r(m + header, n - header, qor::net::messageInfo(M::kCode).name);
        M message;
        try {
            message = qor::net::decode<M>(r);
        } catch (const qor::FormatError&) {
            return;
        }
        const std::vector<std::uint8_t> bytes = qor::net::encodeToBytes(message);
        check(bytes.size() == header + r.position && std::memcmp(bytes.data(), m, bytes.size()) == 0);
    });
}

void playerInput(const std::uint8_t* m, std::size_t n) {
    if (n < 2)
        return;
    const std::size_t count = std::min<std::size_t>(m[1], n - 2);
    std::vector<qor::net::ControlEntry> entries;
    try {
        qor::net::decodePlayerInput(m + 2, count, entries);
    } catch (const qor::FormatError&) {
        return;
    }
    // The high three bytes of a control code are not read, and written as 0:
    // the same entries and the same length come back.
    const std::vector<std::uint8_t> again = qor::net::encodePlayerInput(entries);
    check(again.size() == count && qor::net::decodePlayerInput(again.data(), again.size()) == entries);
}

void effect(const std::uint8_t* m, std::size_t n) {
    const auto fx = qor::net::decodeFxMessage(m, n);
    if (!fx)
        return;
    const std::vector<std::uint8_t> bytes = qor::net::encodeFxMessage(*fx);
    check(bytes.size() <= n && std::memcmp(bytes.data(), m, bytes.size()) == 0);
    check(std::visit([](const auto& k) { return k.kCode; }, *fx) == m[0]);
}

void updateStream(const std::uint8_t* m, std::size_t n, std::uint8_t seed) {
    qor::net::AliasTable table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {static_cast<std::uint16_t>(i * 7), static_cast<std::uint16_t>(i % 5), seed};
    try {
        const qor::net::UpdateStream s =
            qor::net::readUpdateStream(m, n, table, 100, [](std::uint16_t, std::uint16_t type) {
                switch (type % 4) {
                    case 0:
                        return std::optional<std::uint32_t>();
                    case 1:
                        return std::optional<std::uint32_t>(0u);
                    case 2:
                        return std::optional<std::uint32_t>(qor::net::kClassComplex);
                    default:
                        return std::optional<std::uint32_t>(qor::net::kClassComplex | qor::net::kClassPlayer);
                }
            });
        check(s.length <= n && s.records.size() <= n);
    } catch (const qor::FormatError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const Direction direction = (data[0] & 1) != 0 ? Direction::ClientToServer : Direction::ServerToClient;
    const std::uint8_t* m = data + 1;
    const std::size_t n = size - 1;
    // The message as the receiver's split finds it, else the whole input.
    const std::uint16_t length = qor::net::messageLength(m, n, direction);
    const std::size_t cut = length != 0 && length != qor::net::kVariableSize ? length : n;
    switch (m[0]) {
        case 0x3F:
            playerInput(m, cut);
            break;
        case 0xA4:
            updateStream(m, n, data[0]);
            break;
        default:
            break;
    }
    effect(m, cut);
    recordCodec(m, cut);
    return 0;
}

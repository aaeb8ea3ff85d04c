// ClientConnection::onDatagram and onJoinDatagram over arbitrary sequences.
// Input: records of [flags, length, bytes].

#include "qor/net/client_connection.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::net;
    ClientConnection client;
    std::int32_t now = 0x7FFFF000;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t head = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        now = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + (head >> 3) * 250u);
        switch (head & 7) {
            case 0:
                client.requestJoin(ServerTryJoin{});
                break;
            case 1:
                client.connect(ClientAccept{}, now);
                break;
            case 2:
                client.onJoinDatagram(data + at, length);
                break;
            case 3:
                client.tick(now);
                break;
            case 4: {
                const std::uint8_t message = 0x29;
                if (client.channel.packets.size() < 200)
                    client.queueReliable(&message, 1);
                break;
            }
            default:
                client.onDatagram(data + at, length, now);
                break;
        }
        at += length;
        client.takeOutgoing();
        client.takeReceived();
    }
    return 0;
}

// HostTransport::receive over sequences of datagrams from a few endpoints,
// with ticks between them. Input: records of [endpoint|flags, length, bytes].

#include "qor/net/host_transport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::net;
    HostTransport::Config config;
    config.maxPeers = 3;
    config.seed = 1;
    config.password = (size > 0 && (data[0] & 1)) ? "pw" : "";
    HostTransport host(config);
    host.extensionInfo = ServerExtension{};
    host.serverInfo.gameName = {'g', 0};
    if (size > 0 && (data[0] & 2)) {
        host.maxPingOn = true;
        host.maxPing = 300;
    }
    if (size > 0 && (data[0] & 4)) {
        host.packTypes = 9;
        host.minLevel = 3;
        host.keyId = 5;
        host.refusalLog = [](const std::string&) {};
    }
    static constexpr Endpoint kEndpoints[4] = {
        {0x7F000001, 1000}, {0x7F000001, 1001}, {0x7F000002, 1000}, {0x0A000001, 5}};
    std::int32_t now = -5000;
    std::size_t at = size > 0 ? 1 : 0;
    while (at + 2 <= size) {
        const std::uint8_t head = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        now += (head >> 2) * 37;
        if (head & 0x80) {
            host.frame += 40;
            host.tick(now);
            host.dropStalePending();
            host.closed = (head & 0x40) != 0;
        }
        host.receive(kEndpoints[head & 3], data + at, length, now);
        at += length;
        for (auto& e : host.takeEvents())
            if (e.kind == HostTransport::EventKind::Messages && !e.bytes.empty() && (e.bytes[0] & 1))
                host.sendReliable(e.peer, e.bytes.data(), std::min<std::size_t>(e.bytes.size(), 1024));
        host.takeOutgoing();
    }
    host.removeAllPeers();
    return 0;
}

// Every connection message decoder over arbitrary bytes; what decodes must
// encode back to the bytes it was read from.

#include "qor/core/format_error.h"
#include "qor/net/connection_messages.h"

#include <cstdlib>
#include <cstring>

namespace {

template <class M>
void check(const std::uint8_t* data, std::size_t size) {
    qor::ByteReader reader(data, size, "fuzz");
    M message;
    try {
        message = qor::net::decode<M>(reader);
    } catch (const qor::FormatError&) {
        return;
    }
    const std::vector<std::uint8_t> bytes = qor::net::encodeToBytes(message);
    if (bytes.size() != 1 + reader.position || std::memcmp(bytes.data() + 1, data, reader.position) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::net;
    check<ServerAccept>(data, size);
    check<ServerDiscover>(data, size);
    check<ServerInfo>(data, size);
    check<ServerTryJoin>(data, size);
    check<ServerPing>(data, size);
    check<ServerPassword>(data, size);
    check<ServerPong>(data, size);
    check<ServerError>(data, size);
    check<Accepted>(data, size);
    check<ClientAccept>(data, size);
    check<Timestamp>(data, size);
    check<UseMap>(data, size);
    check<JoinData>(data, size);
    check<Important>(data, size);
    check<OutgoingClient>(data, size);
    check<ReportAllLatency>(data, size);
    return 0;
}

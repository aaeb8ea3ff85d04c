// A host's arbitrary 0xF7 messages into a co-op client, one input a
// sequence (each message behind a length byte): nothing may crash, the
// queues stay within their bounds, and a character being put together
// never outgrows what a chunk's total allows. The client goes before its
// protocol client half the time, and messages after that reach nothing.

#include "modes/coop/client/coop_client.h"

#include "client/headless_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::coop;
    qor::client::HeadlessClient client(qor::client::PlayerProfile{}, nullptr, {}, {});
    auto coop = std::make_unique<CoopClient>(client);
    const bool dropEarly = size > 0 && (data[0] & 1);
    std::size_t at = size > 0 ? 1 : 0;
    while (at < size) {
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        ++at;
        Bytes message{kCoopCode};
        message.insert(message.end(), data + at, data + at + n);
        at += n;
        if (dropEarly && at > size / 2)
            coop.reset();
        client.modeHandlers.at(kCoopCode)(message);
        if (coop) {
            if (coop->notices.size() > CoopClient::kMaxNotices ||
                coop->sceneEvents.size() > CoopClient::kMaxSceneEvents || coop->characterParts.size() > 0xFFFF ||
                coop->partyCreatures.size() > kCreatureLimit)
                std::abort();
        }
    }
    return 0;
}

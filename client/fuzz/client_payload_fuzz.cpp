// HeadlessClient::handlePayload over payload sequences, from a state picked by
// the first byte. Input: [state, (length lo, length hi, payload bytes)...].

#include "client/headless_client.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::client;
    if (size < 1)
        return 0;
    HeadlessClient client(PlayerProfile{}, nullptr, {}, {});
    client.state = static_cast<ClientState>(2 + data[0] % 3);
    std::size_t at = 1;
    std::uint32_t now = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        at += 2;
        client.handlePayload(std::span<const std::uint8_t>(data + at, length));
        at += length;
        now += 17;
        client.step(now);
    }
    if (client.events.size() > HeadlessClient::kMaxEvents ||
        client.incoming.size() > HeadlessClient::kMaxIncomingTransfers ||
        client.world.pending.size() > World::kMaxPending + 1 || client.world.journal.size() > World::kMaxJournal ||
        client.world.teams.size() > World::kMaxTeams)
        std::abort();
    return 0;
}

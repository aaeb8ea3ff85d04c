// HeadlessClient::handlePayload over payload sequences, from the state picked
// by the first byte (its bit 3 also gives the client a thing database, so
// that update streams are read). Input: [prelude, (length lo, length hi,
// payload bytes)...]; the client steps 17 ms after each payload.

#include "client/headless_client.h"
#include "testdata/thing_db_builder.h"

#include "qor/net/text_messages.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addTypePerClass();
        qor::things::ThingDb built = std::move(b.db);
        built.buildIndex();
        return built;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::client;
    if (size < 1)
        return 0;
    HeadlessClient client(PlayerProfile{}, (data[0] & 8) ? &things() : nullptr, {}, {});
    client.state = static_cast<ClientState>(data[0] % 8);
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
        client.world.teams.size() > World::kMaxTeams || client.download.data.size() > qor::net::kMaxMapDownloadSize)
        std::abort();
    return 0;
}

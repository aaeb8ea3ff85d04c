// Random sequences of Tide messages through a TideClient's handler on a real
// protocol client, with the player's picks and answers between them: nothing
// may crash, a refused message changes nothing, and a handler left behind by
// a destroyed client does nothing.
// Input: (length, bytes...) records; a record's first byte, when below 0xF0,
// picks a pick, an answer or the client's remaking instead of a message.

#include "modes/tide/client/tide_client.h"

#include "client/headless_client.h"
#include "modes/tide/messages/tide_messages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

struct Seen {
    std::optional<qor::client::TideStats> stats;
    qor::client::TideOffer offer;
    std::optional<qor::client::TideResults> results;
    std::uint32_t statsVersion, offerVersion, resultsVersion;
    std::uint8_t difficulty;
    bool asking;

    explicit Seen(const qor::client::TideClient& t)
        : stats(t.stats),
          offer(t.offer),
          results(t.results),
          statsVersion(t.statsVersion),
          offerVersion(t.offerVersion),
          resultsVersion(t.resultsVersion),
          difficulty(t.difficulty),
          asking(t.askingDifficulty) {}
    bool same(const qor::client::TideClient& t) const {
        return stats == t.stats && offer == t.offer && results == t.results && statsVersion == t.statsVersion &&
               offerVersion == t.offerVersion && resultsVersion == t.resultsVersion && difficulty == t.difficulty &&
               asking == t.askingDifficulty;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::client;
    namespace tm = qor::modes::tide;
    HeadlessClient client(PlayerProfile{}, nullptr, {}, {});
    auto tide = std::make_unique<TideClient>(client);
    client.messageTap = [](bool outgoing, std::span<const std::uint8_t> m) {
        if (outgoing)
            check((m.size() == 7 && m[0] == 0xF5 && m[1] == 5) || (m.size() == 5 && m[1] == 7 && m[4] <= 3));
    };
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const std::uint8_t* record = data + at + 1;
        at += 1 + length;
        if (length >= 2 && record[0] < 0xF0) {
            if (record[0] == 0x42) {
                tide.reset();
                tide = std::make_unique<TideClient>(client);
            } else if (record[0] & 1) {
                tide->askDifficulty(record[1]);
                check(!tide->askingDifficulty);
            } else {
                const std::size_t had = tide->offer.items.size();
                tide->pick(record[1]);
                check(record[1] < had ? tide->offer.items.empty() : tide->offer.items.size() == had);
            }
            continue;
        }
        std::vector<std::uint8_t> message(record, record + length);
        if (message.empty())
            message.push_back(0xF5);
        message[0] = 0xF5;
        const Seen before(*tide);
        client.modeHandlers.at(0xF5)(message);
        const tm::Frame frame = tm::readFrame(message);
        if (!frame.valid)
            check(before.same(*tide));
        if (tide->stats)
            for (const auto& w : tide->stats->weapons)
                check(w.kind <= tm::kHighestWeapon);
        for (const auto& p : tide->offer.items)
            check(p.kind <= 2);
    }
    return 0;
}

// What three players of a co-op game may send its director: 0xF7 messages
// and chat lines, in any order, between the director's frames, on a real
// game host (built once). Nothing may crash, the party keeps its three,
// and the host's own player is never removed.

#include "modes/coop/tests/coop_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Rig : qor::coop::test::CoopTest {
    void TestBody() override {}
    std::vector<std::uint8_t> peers;

    Rig() {
        qor::coop::CoopDirector::Options o;
        o.playerClass = 0;
        startCoop(o);
        peers.push_back(peerOf(joinHost(0)));
        qor::coop::test::TestClient& guest = joinCoop(u"Guest", 0);
        arrive(guest);
        peers.push_back(peerOf(guest));
        qor::coop::test::TestClient& stock = join(u"Stock", 0);
        arrive(stock);
        peers.push_back(peerOf(stock));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig* rig = new Rig;
    qor::server::GameHost& host = *rig->host;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t head = data[at];
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        const std::uint8_t peer = rig->peers[head % 3];
        if (head & 0x10) {
            std::u16string line;
            for (std::size_t i = 0; i + 1 < n; i += 2)
                line.push_back(static_cast<char16_t>(data[at + i] | data[at + i + 1] << 8));
            host.options.chatHook(host, peer, line);
        } else {
            std::vector<std::uint8_t> message{qor::coop::kCoopCode};
            message.insert(message.end(), data + at, data + at + n);
            host.options.modeMessages.at(qor::coop::kCoopCode)(host, peer, message);
        }
        at += n;
        if (head & 0x20)
            rig->director->tick(host, rig->now);
    }
    if (rig->director->party().size() != 3 || !host.clients.count(rig->peers[0]))
        std::abort();
    return 0;
}

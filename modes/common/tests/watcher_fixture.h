#pragma once

// A game host with players brought in through their accept and ready
// messages, and a recorder of the watchers' reports.

#include "modes/common/watchers.h"

#include "server/host/tests/host_fixture.h"
#include "server/world/world.h"

#include <string>
#include <vector>

namespace qor::modes::test {

using server::ServerObject;
using server::WatchEvent;
using Kind = server::WatchEvent::Kind;

// Every report, in order.
struct Recorder {
    std::vector<WatchEvent> events;
    Watchers::Callback callback() {
        return [this](const WatchEvent& e) { events.push_back(e); };
    }
    std::vector<Kind> kinds() const {
        std::vector<Kind> out;
        for (const WatchEvent& e : events)
            out.push_back(e.kind);
        return out;
    }
    std::vector<std::uint8_t> peers() const {
        std::vector<std::uint8_t> out;
        for (const WatchEvent& e : events)
            out.push_back(e.peer);
        return out;
    }
    std::vector<Kind> take() {
        std::vector<Kind> out = kinds();
        events.clear();
        return out;
    }
};

class WatchersTest : public server::test::HostTest {
protected:
    Watchers w;
    Recorder rec;

    void SetUp() override { start(); }

    // A player on the host at that number, in the game, standing at (x, y).
    ServerObject* addPlayer(std::uint8_t peer, const std::u16string& name, float x = 100, float y = 100) {
        const server::test::Bytes accept = qor::net::encodeToBytes(acceptFor(name));
        host->handleClientMessages(peer, accept.data(), accept.size());
        const server::test::Bytes ready{0xAD, 0xC0};
        host->handleClientMessages(peer, ready.data(), ready.size());
        ServerObject* unit = host->playerObject(peer);
        EXPECT_NE(unit, nullptr);
        EXPECT_TRUE(host->clients.at(peer).inGame);
        if (unit)
            moveTo(*unit, x, y);
        return unit;
    }
    static void moveTo(ServerObject& unit, float x, float y) {
        unit.x = x;
        unit.y = y;
    }
    server::World& world() { return host->world(); }
};

} // namespace qor::modes::test

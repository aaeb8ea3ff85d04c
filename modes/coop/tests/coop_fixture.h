#pragma once

// A co-op director on a real game host with clients in memory: the host's
// own player first (a client of this system), then guests of this system
// or stock ones. Each turn runs the host's frame and then the director's.

#include "modes/coop/coop_director.h"

#include "server/host/tests/host_fixture.h"
#include "server/world/world.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qor::coop::test {

using qor::server::test::Bytes;
using qor::server::test::TestClient;

class CoopTest : public qor::server::test::HostTest {
protected:
    std::vector<std::string> lines;
    std::unique_ptr<CoopDirector> director;

    void startCoop(CoopDirector::Options options = {}) {
        director = std::make_unique<CoopDirector>(options, [this](std::string_view l) { lines.emplace_back(l); });
        qor::server::GameHost::Options o = baseOptions();
        director->configure(o);
        start(std::move(o));
        director->start(*host);
    }
    void coopTurns(int n) {
        for (int i = 0; i < n; ++i) {
            turn();
            director->tick(*host, now);
        }
    }
    std::uint8_t peerOf(const TestClient& c) const { return c.connection.channel.peerId; }
    qor::server::ServerObject* unitOf(const TestClient& c) { return host->playerObject(peerOf(c)); }
    bool logged(std::string_view line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    // The co-op messages a client was sent, of one kind.
    static std::vector<Bytes> coopOf(const TestClient& c, std::uint8_t kind) {
        std::vector<Bytes> out;
        for (Bytes& m : c.messagesWithCode(kCoopCode))
            if (m.size() > 1 && m[1] == kind)
                out.push_back(std::move(m));
        return out;
    }
    static std::vector<std::string> noticesOf(const TestClient& c) {
        std::vector<std::string> out;
        for (const Bytes& m : coopOf(c, kNotice))
            if (const auto d = decodeNotice(payloadOf(decodeHeader(m))); d.valid)
                out.push_back(std::to_string(d.value.tag) + ":" + d.value.text);
        return out;
    }
    // Stock text messages that carry the text, narrow or wide.
    static std::size_t stockTexts(const TestClient& c, std::string_view text) {
        std::string wide;
        for (char ch : text) {
            wide.push_back(ch);
            wide.push_back('\0');
        }
        std::size_t n = 0;
        for (const Bytes& m : c.messagesWithCode(0xA8)) {
            const std::string bytes(m.begin(), m.end());
            n += bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos;
        }
        return n;
    }
    // A client of this system of a class.
    TestClient& joinCoop(std::u16string name, std::uint8_t playerClass) {
        const qor::net::Endpoint e{0x7F000001, static_cast<std::uint16_t>(40000 + clients.size() * 2)};
        const Bytes hello = qor::net::writeClientExtension(1, 0, 0, 5, {});
        host->receiveDatagram(e, hello.data(), hello.size(), now);
        return join(std::move(name), playerClass);
    }
    // The host's own player (the first to join a solo host), arrived.
    TestClient& joinHost(std::uint8_t playerClass) {
        TestClient& c = joinCoop(u"Host", playerClass);
        arrive(c);
        return c;
    }
};

} // namespace qor::coop::test

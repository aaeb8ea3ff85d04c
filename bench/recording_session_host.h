#pragma once

// The edit session's director as the benchmarks run it: a host whose members
// all have peers on this system's own client and that takes every packet,
// counting the reliable bytes, and the members' joining.

#include "mapedit/session/session_packets.h"
#include "server/edit_session/director.h"
#include "server/edit_session/session_host.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qor::bench {

class RecordingSessionHost final : public server::SessionHost {
public:
    std::vector<server::SessionPlayer> table;
    // The running world the host reports; none unless a benchmark gives one.
    server::World* live = nullptr;
    std::size_t sent = 0;

    std::vector<server::SessionPlayer> players() const override { return table; }
    std::size_t backlog(std::uint8_t) const override { return 0; }
    bool sendReliable(std::uint8_t, std::span<const std::uint8_t> b) override {
        sent += b.size();
        return true;
    }
    bool sendUnreliable(std::uint8_t, std::span<const std::uint8_t>) override { return true; }
    bool isLocalPlayer(std::uint8_t id) const override { return id == 1; }
    void setPlayersCantDie(bool) override {}
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mapObjects() const override { return {}; }
    server::World* world() override { return live; }

    // Members 1 to `count`, each in the game.
    void addMembers(int count) {
        for (int i = 1; i <= count; ++i) {
            server::SessionPlayer p;
            p.id = static_cast<std::uint8_t>(i);
            p.name = "member " + std::to_string(i);
            p.inGame = p.peer = p.ownClient = true;
            table.push_back(p);
        }
    }
};

// The director's first step, then every member's join message (with `join`
// as its payload) handed in and one more step, 33 ms on.
inline void joinMembers(server::EditSessionDirector& director, RecordingSessionHost& host, std::uint32_t& now,
                        std::span<const std::uint8_t> join = {}) {
    director.step(host, now);
    std::uint32_t counter = 0;
    for (const server::SessionPlayer& p : host.table)
        for (const auto& packet : mapedit::sessionPackets(2, join.data(), join.size(), counter))
            director.queueIncoming(p.id, packet);
    director.step(host, now += 33);
}

} // namespace qor::bench

#pragma once

// The drawn size of things: qor.setDrawScale stores a scale (0.5 to 3) with
// a thing and sends it to every client of this system at level 5 or above
// that knows the thing; a message that finds the peer's reliable channel
// busy waits in a queue (one entry per peer and thing) that later ticks
// retry with the thing's scale of that moment.

#include <cstdint>
#include <deque>
#include <vector>

struct lua_State;

namespace qor::server {
class GameHost;
class ServerObject;
} // namespace qor::server

namespace qor::modes::script {

struct DrawScaleState {
    static constexpr std::size_t kMaxWaiting = 1024;
    struct Waiting {
        std::uint8_t peer = 0;
        std::uint32_t id = 0;
        std::uint16_t type = 0;
    };
    std::deque<Waiting> waiting;

    // Stores the scale with the thing and tells the peers that know it.
    void setScale(qor::server::GameHost* host, qor::server::ServerObject& thing, float scale);
    // The thing's current scale to one peer, now or queued.
    void sendTo(qor::server::GameHost& host, std::uint8_t peer, const qor::server::ServerObject& thing);
    // Tick step 6.
    void retry(qor::server::GameHost& host);
    void dropPeer(std::uint8_t peer);
};

// The draw-scale message (code 0xF8, kind 11): the id's low 16 bits, the
// type number and the scale in 8.8 fixed point.
std::vector<std::uint8_t> makeDrawScaleMessage(std::uint32_t id, std::uint16_t type, float scale);

int qorSetDrawScale(lua_State* L);

} // namespace qor::modes::script

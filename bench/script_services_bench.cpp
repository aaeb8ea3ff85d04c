// The script services' hot paths: running the due timers with 4096 waiting
// and 256 due (target under 1 ms), delivering 4096 queued events to a hook
// that counts them (reported, and an error when the hook missed one), a
// services tick with nothing to do (target under 0.01 ms), and a draw-scale
// change of a thing known to 32 peers, half of them with a busy channel
// (reported).

#include "modes/server/script_services.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/tests/scripted_mode_rig.h"

#include "server/host/game_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/net/client_connection.h"
#include "qor/net/extension_blocks.h"
#include "qor/net/message_codec.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>

namespace {

using qor::modes::script::ScriptedMode;
using qor::server::GameHost;

constexpr const char* kScript = R"(
local mode = {}
local fired = 0
local function count() fired += 1 end
function mode.arm(due, later)
    for i = 1, due do qor.after(1, count) end
    for i = 1, later do qor.after(100000, count) end
end
local damaged = 0
function mode.onDamaged(id, amount) damaged += 1 end
function mode.damagedCount() return damaged end
return mode
)";

struct ServicesGame : qor::modes::script::test::ScriptedModeRig {
    static Setup setup() {
        Setup s;
        s.folder = "qor-services-bench";
        s.script = kScript;
        s.moreThings = [](qor::testdata::ThingDbBuilder& b) {
            b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
        };
        return s;
    }

    ServicesGame() : ScriptedModeRig(setup()) {}
};

ServicesGame& game() {
    static ServicesGame g;
    return g;
}

// A frame later, with the mode's hook time as a fresh host gives it. On a
// host the frames come a thirtieth of a second apart; back to back the
// hook calls would hold the thread as no mode may, and the host would stop
// the mode for every benchmark that shares it after this one.
void freshBudget(ServicesGame& g) {
    ScriptedMode::Impl& m = g.mode->impl();
    ++g.host->world().frame;
    m.hookTime = qor::modes::script::HookTime(qor::modes::script::HookTime::boundsFor(m.limits));
}

void BM_RunDueTimers(benchmark::State& state) {
    ServicesGame& g = game();
    ScriptedMode::Impl& m = g.mode->impl();
    auto& timers = m.services.timers;
    for (auto _ : state) {
        state.PauseTiming();
        freshBudget(g);
        const std::uint32_t now = g.host->world().frame;
        timers.dropAll(m.L());
        g.mode->callNamed("arm", 0, [](lua_State* L) {
            lua_pushnumber(L, 256);
            lua_pushnumber(L, 4096 - 256);
            return 2;
        });
        state.ResumeTiming();
        timers.runDue(m.L(), now + 1);
    }
    state.counters["waiting"] = static_cast<double>(timers.timers.size());
    state.counters["errors"] = static_cast<double>(m.errors.size());
    timers.dropAll(m.L());
    if (m.halted)
        state.SkipWithError("the mode was stopped: its timers' calls outran its time");
    freshBudget(g);
}
BENCHMARK(BM_RunDueTimers)->Unit(benchmark::kMicrosecond);

// The damage events the mode's hook has counted (-1: it can't be asked).
double damagedSoFar(ServicesGame& g) {
    double count = -1;
    g.mode->callNamed("damagedCount", 1, {}, [&count](lua_State* L) { count = lua_tonumber(L, -1); });
    return count;
}

void BM_DeliverEvents(benchmark::State& state) {
    ServicesGame& g = game();
    ScriptedMode::Impl& m = g.mode->impl();
    qor::server::ServerObject* crate = g.host->world().createObject(g.things, "Crate", 200, 200);
    const double before = damagedSoFar(g);
    for (auto _ : state) {
        state.PauseTiming();
        // Each delivery is a frame's.
        freshBudget(g);
        for (int i = 0; i < 4096; ++i)
            m.services.events.queueDamaged(*crate, 1);
        state.ResumeTiming();
        qor::modes::script::deliverEvents(m);
    }
    const double calls = damagedSoFar(g) - before;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["hook calls"] = iterations > 0 ? calls / iterations : 0;
    state.counters["errors"] = static_cast<double>(m.errors.size());
    if (m.halted || calls != 4096 * iterations)
        state.SkipWithError(m.halted ? "the mode was stopped: its hook ran for no event"
                                     : "the hook missed events it was delivered");
}
BENCHMARK(BM_DeliverEvents)->Unit(benchmark::kMicrosecond);

void BM_IdleServicesTick(benchmark::State& state) {
    ServicesGame& g = game();
    ScriptedMode::Impl& m = g.mode->impl();
    m.services.timers.dropAll(m.L());
    m.services.events.clear();
    std::uint32_t frame = 0;
    for (auto _ : state) {
        qor::modes::script::servicesBeforeTick(m, ++frame);
        qor::modes::script::servicesAfterTick(m);
    }
}
BENCHMARK(BM_IdleServicesTick)->Unit(benchmark::kNanosecond);

// 32 peers of this system at level 5 that know one thing; the odd ones
// stop taking their datagrams, and their channels fill up.
struct CrowdGame {
    ServicesGame& g = game();
    struct Peer {
        qor::net::Endpoint endpoint;
        qor::net::ClientConnection connection;
        bool pumping = true;
    };
    std::vector<std::unique_ptr<Peer>> peers;
    std::uint32_t now = 100000;
    qor::server::ServerObject* ball = nullptr;

    void route() {
        for (auto& p : peers)
            if (p->pumping)
                for (auto& d : p->connection.takeOutgoing())
                    g.host->receiveDatagram(p->endpoint, d.bytes.data(), d.bytes.size(), now);
        for (auto& o : g.host->takeOutgoing())
            for (auto& p : peers) {
                if (!(p->endpoint == o.endpoint) || !p->pumping)
                    continue;
                if (p->connection.state == qor::net::ClientConnection::State::Joining)
                    p->connection.onJoinDatagram(o.bytes.data(), o.bytes.size());
                else
                    p->connection.onDatagram(o.bytes.data(), o.bytes.size(), static_cast<std::int32_t>(now));
                p->connection.takeReceived();
            }
    }
    void turn() {
        now += 34;
        for (auto& p : peers)
            if (p->pumping)
                p->connection.tick(static_cast<std::int32_t>(now));
        route();
        g.host->frame(now);
        route();
    }

    CrowdGame() {
        for (int i = 0; i < 32; ++i) {
            auto p = std::make_unique<Peer>();
            p->endpoint = {0x7F000001, static_cast<std::uint16_t>(41000 + i * 2)};
            const std::vector<std::uint8_t> hello = qor::net::writeClientExtension(1, 0x1, 0, 5, {});
            g.host->receiveDatagram(p->endpoint, hello.data(), hello.size(), now);
            const std::u16string name = u"Peer" + std::u16string(1, static_cast<char16_t>(u'A' + i));
            qor::net::ServerTryJoin request;
            qor::net::setText(request.playerName, name, 24);
            p->connection.requestJoin(request);
            peers.push_back(std::move(p));
            Peer& peer = *peers.back();
            for (int t = 0; t < 200 && peer.connection.state != qor::net::ClientConnection::State::Connected; ++t) {
                turn();
                if (peer.connection.state == qor::net::ClientConnection::State::JoinAccepted) {
                    qor::net::ClientAccept accept;
                    qor::net::setText(accept.playerName, name, 24);
                    peer.connection.connect(accept, static_cast<std::int32_t>(now));
                }
            }
        }
        for (int t = 0; t < 10; ++t)
            turn();
        // Every peer as a client of this system at level 5 (the host takes
        // only so many extension hellos from one address at once).
        for (auto& [peer, player] : g.host->clients)
            if (auto* record = const_cast<qor::net::HostTransport::Peer*>(g.host->clientRecord(peer))) {
                record->extended = true;
                record->features = 0x1;
                record->level = 5;
            }
        ball = g.host->world().createObject(g.things, "Crate", 150, 150);
        ball->classes |= qor::server::object_class::SIMPLE;
        for (auto& [peer, player] : g.host->clients)
            player.knownObjects.insert(ball->id);
        std::vector<std::uint8_t> filler{0xF8, 0x00, 0x84, 0x03};
        filler.resize(904);
        for (std::size_t i = 1; i < peers.size(); i += 2) {
            peers[i]->pumping = false;
            for (int k = 0; k < 30; ++k)
                g.host->sendReliable(peers[i]->connection.channel.peerId, filler);
        }
    }
};

void BM_SetDrawScaleThirtyTwoPeers(benchmark::State& state) {
    static CrowdGame crowd;
    auto& scales = crowd.g.mode->impl().services.drawScales;
    std::size_t busy = 0;
    for (const auto& [peer, player] : crowd.g.host->clients)
        busy += crowd.g.host->reliableBacklog(peer) > 23;
    float scale = 1.5f;
    int n = 0;
    for (auto _ : state) {
        scale = scale == 1.5f ? 2.0f : 1.5f;
        scales.setScale(crowd.g.host.get(), *crowd.ball, scale);
        if (++n % 100 == 0) {
            state.PauseTiming();
            crowd.turn();
            state.ResumeTiming();
        }
    }
    std::size_t busyAfter = 0;
    for (const auto& [peer, player] : crowd.g.host->clients)
        busyAfter += crowd.g.host->reliableBacklog(peer) > 23;
    state.counters["peers"] = static_cast<double>(crowd.g.host->clients.size());
    state.counters["busy"] = static_cast<double>(busy);
    state.counters["busyAfter"] = static_cast<double>(busyAfter);
    state.counters["waiting"] = static_cast<double>(scales.waiting.size());
}
// A short run, so that the half that listens stays free and the silent
// half stays busy (silent peers also time out over many frames).
BENCHMARK(BM_SetDrawScaleThirtyTwoPeers)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

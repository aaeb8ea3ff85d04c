// The scripted mode's hot paths: one player hook with its player table
// (target under 20 us), the value codec on a 900-byte message value and a
// 256 KiB stored value (reported), an idle mode's tick (target under
// 0.05 ms), one frame of the UI links shipping a 16 MiB bundle to 32
// players (target under 1 ms), qor.send of 900 bytes to 32 players and 256
// text lines in a frame (reported).

#include "modes/script/value_codec.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/tests/scripted_mode_rig.h"

#include "server/host/game_host.h"

#include "testdata/map_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/map_writer.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>
#include <string>

namespace {

using qor::modes::script::ScriptedMode;
using qor::server::GameHost;

constexpr const char* kScript = R"(
local mode = {}
local names = {}
function mode.onJoin(player)
    names[player.peer] = player.name
end
local value = string.rep("v", 890)
function mode.sendAll()
    for p = 0, 31 do qor.send(p, value) end
end
function mode.make(n, size)
    local t = {}
    for i = 1, n do t[i] = string.rep("x", size) end
    return t
end
return mode
)";

struct ModeGame : qor::modes::script::test::ScriptedModeRig {
    static Setup setup() {
        Setup s;
        s.folder = "qor-scripted-mode-bench";
        s.script = kScript;
        return s;
    }

    ModeGame() : ScriptedModeRig(setup()) {
        // A listed player for the hook's table.
        qor::server::HostedPlayer player;
        player.peer = 3;
        player.objectId = 77;
        player.name = "Benchmark";
        host->clients.emplace(3, player);
    }
};

ModeGame& game() {
    static ModeGame g;
    return g;
}

void BM_OnJoinHook(benchmark::State& state) {
    ModeGame& g = game();
    ScriptedMode::Impl& m = g.mode->impl();
    for (auto _ : state) {
        m.fetchHook("onJoin");
        m.pushPlayer(m.L(), 3);
        benchmark::DoNotOptimize(m.callHook("onJoin", 1, 0));
    }
    state.counters["errors"] = static_cast<double>(m.errors.size());
}
BENCHMARK(BM_OnJoinHook)->Unit(benchmark::kMicrosecond);

// Encoding and decoding a list of short texts of about the given size.
void codec(benchmark::State& state, int entries, int size, const qor::modes::script::ValueLimits& limits) {
    ModeGame& g = game();
    lua_State* L = g.mode->impl().L();
    std::vector<std::uint8_t> bytes;
    int ref = LUA_NOREF;
    const bool made = g.mode->callNamed(
        "make", 1,
        [entries, size](lua_State* T) {
            lua_pushnumber(T, entries);
            lua_pushnumber(T, size);
            return 2;
        },
        [&](lua_State* T) {
            lua_pushvalue(T, -1);
            ref = luaL_ref(T, LUA_REGISTRYINDEX);
        });
    if (!made) {
        state.SkipWithError("make failed");
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    std::string error;
    for (auto _ : state) {
        bytes.clear();
        if (!qor::modes::script::encodeValue(L, -1, bytes, error, limits)) {
            state.SkipWithError(error.c_str());
            break;
        }
        if (!qor::modes::script::decodeValue(L, bytes.data(), bytes.size(), limits)) {
            state.SkipWithError("decode failed");
            break;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size() * 2));
}

void BM_CodecMessageValue(benchmark::State& state) {
    // 26 entries of a number key and a 22-byte text: 3 + 26 * 34 = 887 bytes.
    codec(state, 26, 22, qor::modes::script::messageValueLimits);
}
BENCHMARK(BM_CodecMessageValue)->Unit(benchmark::kMicrosecond);

void BM_CodecStoredValue(benchmark::State& state) {
    // 8000 entries of a number key and a 20-byte text: 3 + 8000 * 32 = 256003
    // bytes, just under 256 KiB.
    codec(state, 8000, 20, qor::modes::script::storedValueLimits);
}
BENCHMARK(BM_CodecStoredValue)->Unit(benchmark::kMicrosecond);

void BM_IdleTick(benchmark::State& state) {
    ModeGame& g = game();
    std::uint32_t now = 1000;
    for (auto _ : state) {
        ++g.host->world().frame;
        g.mode->tick(*g.host, now += 33);
    }
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// One frame of the pump: 32 links working through 16 assets of 1 MiB and
// a 256 KiB UI script, each paced to 16 asset messages and 4 UI pieces a
// frame. The players have no client records here, so the pieces are built
// and the host's queueing is left out; links start again when done.
void BM_PumpUiLinks(benchmark::State& state) {
    ModeGame& g = game();
    ScriptedMode::Impl& m = g.mode->impl();
    m.uiText.assign(262144, '-');
    m.bundle = {};
    m.bundle.valid = true;
    m.bundle.contentId = 1;
    m.bundle.header.assign(16, 0);
    for (int i = 0; i < 16; ++i)
        m.bundle.records.emplace_back(std::vector<std::uint8_t>(32, 0), std::vector<std::uint8_t>(1u << 20, 0x5A));
    for (std::uint8_t peer = 0; peer < 32; ++peer)
        m.uiPeers[peer] = {};
    for (auto _ : state) {
        m.pumpUiLinks();
        for (auto& [peer, link] : m.uiPeers)
            if (link.uiSent >= m.uiText.size())
                link = {};
    }
    m.uiPeers.clear();
    m.uiText.clear();
    m.bundle = {};
}
BENCHMARK(BM_PumpUiLinks)->Unit(benchmark::kMicrosecond);

// qor.send of a 893-byte value to 32 ready players, from the script: each
// encoded and framed (the players have no client records, so the host's
// queueing is left out).
void BM_Send900To32(benchmark::State& state) {
    ModeGame& g = game();
    ScriptedMode::Impl& m = g.mode->impl();
    for (std::uint8_t peer = 0; peer < 32; ++peer)
        m.uiPeers[peer].ready = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(g.mode->callNamed("sendAll", 0));
    m.uiPeers.clear();
    state.counters["errors"] = static_cast<double>(m.errors.size());
}
BENCHMARK(BM_Send900To32)->Unit(benchmark::kMicrosecond);

// 256 text lines to a listed player in one frame: each decoded, cut and
// packed into the world's queue.
void BM_TextLines256(benchmark::State& state) {
    ModeGame& g = game();
    ScriptedMode::Impl& m = g.mode->impl();
    const std::string text = "A line of a mode's text, long enough to be typical of a status line.";
    for (auto _ : state) {
        ++g.host->world().frame;
        for (int i = 0; i < 256; ++i)
            m.textToPeer(3, text);
        g.host->world().clientMessages.clear();
    }
}
BENCHMARK(BM_TextLines256)->Unit(benchmark::kMicrosecond);

} // namespace

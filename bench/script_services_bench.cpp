// The script services' hot paths: running the due timers with 4096 waiting
// and 256 due (target under 1 ms), delivering 4096 queued events to an empty
// hook (reported), and a services tick with nothing to do (target under
// 0.01 ms).

#include "modes/server/script_services.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"

#include "server/host/game_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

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
function mode.onDamaged(id, amount) end
return mode
)";

struct ServicesGame {
    qor::things::ThingDb things;
    qor::things::GameData gameData{"XPTable = 0 0 100 300 700\nBaseHealth = 50\n"};
    qor::testdata::TempFolder folder{"qor-services-bench"};
    std::unique_ptr<ScriptedMode> mode;
    std::unique_ptr<GameHost> host;

    ServicesGame() {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10"});
        b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
        b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20"});
        b.addFloor("Plain");
        things = b.parsed();
        qor::testdata::MapBuilder m;
        for (std::uint8_t x = 0; x < 16; ++x)
            for (std::uint8_t y = 0; y < 16; ++y)
                m.addFloor(x, y, 0);
        m.addObject("PlayerStart", 1, 100, 100).version = 60;
        std::filesystem::create_directories(folder / "arena");
        qor::map::writeMapFile(folder / "arena" / "arena.map", m.build(), things, qor::testdata::testKeyTable());
        auto package = std::make_shared<qor::modes::script::ModPackage>();
        package->manifest.id = "bench";
        package->readOverride = [](std::string_view path) -> std::optional<std::string> {
            if (path == "server/main.luau")
                return std::string(kScript);
            return std::nullopt;
        };
        mode = std::make_unique<ScriptedMode>(package, qor::modes::ServerContext{});
        GameHost::Options o;
        o.keys = qor::StockKeys(qor::testdata::testKeyTable());
        o.seed = 1;
        o.gameData = &gameData;
        mode->configure(o);
        host = std::make_unique<GameHost>(things, folder / "arena" / "arena.map", std::move(o));
        mode->start(*host);
    }
};

ServicesGame& game() {
    static ServicesGame g;
    return g;
}

void BM_RunDueTimers(benchmark::State& state) {
    ServicesGame& g = game();
    ScriptedMode::Impl& m = g.mode->impl();
    auto& timers = m.services.timers;
    const std::uint32_t now = g.host->world().frame;
    for (auto _ : state) {
        state.PauseTiming();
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
}
BENCHMARK(BM_RunDueTimers)->Unit(benchmark::kMicrosecond);

void BM_DeliverEvents(benchmark::State& state) {
    ServicesGame& g = game();
    ScriptedMode::Impl& m = g.mode->impl();
    qor::server::ServerObject* crate = g.host->world().createObject(g.things, "Crate", 200, 200);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 4096; ++i)
            m.services.events.queueDamaged(*crate, 1);
        state.ResumeTiming();
        qor::modes::script::deliverEvents(m);
    }
    state.counters["errors"] = static_cast<double>(m.errors.size());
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

} // namespace

// The UI script client's frame: a UI of 8 windows drawing 2,000 boxes each
// (target under 4 ms, a quarter of a 16 ms frame); receiving 256 values and
// delivering them 32 a frame (reported).

#include "modes/client/script_ui_impl.h"

#include "modes/script/ui_messages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace qor::modes::script;

constexpr const char* kBusyUi = R"(
local ui = {}
function ui.start()
    for i = 1, 8 do qor.window("w" .. i, { x = 20 * i, y = 40, w = 200, h = 200 }) end
end
function ui.draw(id)
    for i = 1, 2000 do qor.box(i % 200, i % 100, 4, 4, "gold") end
end
return ui
)";

constexpr const char* kListeningUi = R"(
local ui = { seen = 0 }
function ui.onMessage(v) ui.seen += #v.text end
return ui
)";

void BM_UiFrameOf8WindowsOf2000Draws(benchmark::State& state) {
    ScriptUiClient client(LuauVm::Limits{});
    if (!client.setUi("bench", "Bench", 5, kBusyUi)) {
        state.SkipWithError(client.errorText().c_str());
        return;
    }
    std::uint64_t clock = 0;
    for (auto _ : state) {
        client.frame(clock += 16);
        benchmark::DoNotOptimize(client.windows().back().draws.size());
    }
    if (!client.running() || client.windows().back().draws.size() != 2000)
        state.SkipWithError("the UI did not draw every window");
}
BENCHMARK(BM_UiFrameOf8WindowsOf2000Draws)->Unit(benchmark::kMillisecond);

// One value of 1 table with a 64-byte text, framed as the host sends it.
std::vector<std::uint8_t> valueMessage() {
    std::vector<std::uint8_t> value{5};
    appendU16(value, 1);
    value.push_back(4);
    appendU16(value, 4);
    for (char c : std::string_view("text"))
        value.push_back(static_cast<std::uint8_t>(c));
    value.push_back(4);
    appendU16(value, 64);
    value.insert(value.end(), 64, 'x');
    return *makeModeMessage(kModeUiCode, UiMessageKind::Value, value);
}

void BM_UiReceive256Values(benchmark::State& state) {
    ScriptUiClient client(LuauVm::Limits{});
    client.setUi("bench", "Bench", 5, kListeningUi);
    const std::vector<std::uint8_t> message = valueMessage();
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i)
            client.receive(message);
        state.PauseTiming();
        client.impl().received.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UiReceive256Values)->Unit(benchmark::kMicrosecond);

void BM_UiDeliver32ValuesAFrame(benchmark::State& state) {
    ScriptUiClient client(LuauVm::Limits{});
    client.setUi("bench", "Bench", 5, kListeningUi);
    const std::vector<std::uint8_t> message = valueMessage();
    std::uint64_t clock = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 32; ++i)
            client.receive(message);
        state.ResumeTiming();
        client.frame(clock += 16);
    }
    if (!client.running() || !client.impl().received.empty())
        state.SkipWithError("the values were not delivered");
}
BENCHMARK(BM_UiDeliver32ValuesAFrame)->Unit(benchmark::kMicrosecond);

} // namespace

// The UI script client's frame: a UI of 8 windows drawing 2,000 boxes each
// (target under 4 ms, a quarter of a 16 ms frame); receiving 256 values and
// delivering them 32 a frame (reported); receiving 16 MiB of images and
// 8 MiB of sounds in 900-byte pieces (reported); the upkeep of 128 labels and
// 256 scaled things (target under 0.1 ms a frame together); printing a
// 900-byte value (reported).

#include "modes/client/script_ui_impl.h"

#include "modes/client/value_printer.h"

#include "client/headless_client.h"
#include "modes/script/ui_messages.h"
#include "testdata/temp_folder.h"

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

void appendTextField(std::vector<std::uint8_t>& out, std::string_view text) {
    appendU16(out, static_cast<std::uint16_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// The whole asset stream of 16 images of 1024 x 256 and 16 sounds of 131,072
// stereo frames, as the host frames it.
std::vector<std::vector<std::uint8_t>> assetStream() {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> p;
    appendU16(p, 32);
    appendU32(p, 16u << 20);
    appendU32(p, 8u << 20);
    out.push_back(*makeModeMessage(kModeUiCode, UiMessageKind::AssetsHeader, p));
    for (std::uint16_t i = 0; i < 32; ++i) {
        const bool image = i < 16;
        const std::uint32_t size = image ? 1024 * 256 * 4 : 131072 * 2 * 2;
        p.clear();
        appendU16(p, i);
        p.push_back(image ? 1 : 2);
        appendTextField(p, (image ? "i" : "s") + std::string(1, static_cast<char>('a' + i % 16)));
        if (image) {
            appendU16(p, 1024);
            appendU16(p, 256);
        } else {
            appendU32(p, 22050);
            p.push_back(2);
            appendU32(p, 131072);
        }
        p.push_back(0);
        appendU32(p, size);
        out.push_back(*makeModeMessage(kModeUiCode, UiMessageKind::AssetHeader, p));
        for (std::uint32_t at = 0; at < size; at += 900) {
            p.clear();
            appendU16(p, i);
            appendU32(p, at);
            p.insert(p.end(), std::min<std::uint32_t>(900, size - at), 0x40);
            out.push_back(*makeModeMessage(kModeUiCode, UiMessageKind::AssetChunk, p));
        }
    }
    return out;
}

void BM_UiReceiveAssets24MiB(benchmark::State& state) {
    const std::vector<std::vector<std::uint8_t>> stream = assetStream();
    for (auto _ : state) {
        ScriptUiClient client(LuauVm::Limits{});
        for (const auto& message : stream)
            client.receive(message);
        if (!client.assets() || client.assets()->assets.size() != 32) {
            state.SkipWithError(client.impl().transferError.c_str());
            return;
        }
    }
}
BENCHMARK(BM_UiReceiveAssets24MiB)->Unit(benchmark::kMillisecond);

void BM_UiUpkeepOf128LabelsAnd256ScaledThings(benchmark::State& state) {
    qor::testdata::TempFolder folder("qor-ui-bench");
    qor::client::HeadlessClient network(qor::client::PlayerProfile{}, nullptr, folder.path(), folder.path());
    ScriptUiClient client(network, LuauVm::Limits{});
    client.setSink([](std::span<const std::uint8_t>) {});
    client.setUi("bench", "Bench", 5, "return { start = function() for i = 1, 128 do qor.label(i, 'x') end end }");
    for (std::uint16_t code = 1; code <= 256; ++code) {
        network.world.drawables[code].id = code;
        network.world.drawables[code].type = 1;
        client.setDrawScale(code, 1, 2);
    }
    std::uint64_t clock = 0;
    for (auto _ : state) {
        clock += 16;
        client.impl().clock = clock;
        client.pruneScaledThings();
        client.pruneLabels();
    }
    if (client.labels().size() != 128 || client.scaledThings().size() != 256)
        state.SkipWithError("the upkeep dropped what it sees");
}
BENCHMARK(BM_UiUpkeepOf128LabelsAnd256ScaledThings)->Unit(benchmark::kMicrosecond);

void BM_DescribeA900ByteValue(benchmark::State& state) {
    // A table of 40 entries of 16-byte texts under short keys: about 900 bytes.
    std::vector<std::uint8_t> value{5};
    appendU16(value, 40);
    for (int i = 0; i < 40; ++i) {
        value.push_back(4);
        appendTextField(value, "k" + std::to_string(i));
        value.push_back(4);
        appendTextField(value, std::string(16, 'v'));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(describeBytes(value));
    state.counters["bytes"] = static_cast<double>(value.size());
}
BENCHMARK(BM_DescribeA900ByteValue)->Unit(benchmark::kMicrosecond);

} // namespace

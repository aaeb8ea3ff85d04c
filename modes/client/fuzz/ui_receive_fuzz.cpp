// Sequences of the host's mode UI messages into a UI script client that runs
// a small UI: nothing may crash, the queues stay within their caps and the
// VM within its limits; the assets, weather, draw-scale and decal messages
// keep their lists within theirs. The input is a list of records: a kind byte (its top
// bit set: the record's bytes go in unframed), a 16-bit length and the bytes;
// a kind of 0x7F runs a frame.
#include "modes/client/script_ui_impl.h"

#include "modes/script/ui_messages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace qor::modes::script;

constexpr const char* kUi = R"(
local ui = { seen = 0 }
function ui.start() qor.window("w", { title = "fuzz" }) end
function ui.draw(id)
    qor.box(0, 0, 10, 10)
    qor.text(tostring(ui.seen), 1, 1)
end
function ui.onMessage(v)
    ui.seen += 1
    if type(v) == "table" and v.w then qor.window(tostring(v.w), {}) end
end
function ui.onView(v) ui.seen += 1 end
function ui.tick(now)
    if ui.seen % 3 == 1 then qor.label(1 + ui.seen % 200, "x") end
end
return ui
)";

void check(const ScriptUiClient::Impl& ui) {
    if (ui.received.size() > kMaxUiReceived || ui.bigPending < 0 || ui.bigPending > kMaxUiBigPending)
        std::abort();
    if (ui.bigValue.buffer.size() > ui.bigValue.storedSize ||
        ui.bigValue.storedSize > kMaxUiSource + kMaxUiSource / 8 + 64)
        std::abort();
    if (ui.source.size() > kMaxUiSource || (ui.receiving && ui.source.size() > ui.sourceLength))
        std::abort();
    if (ui.windows.size() > kMaxUiWindows)
        std::abort();
    if (ui.vm && ui.vm->bytesInUse() > ui.vm->limits().memoryBytes)
        std::abort();
    const UiAssetsTransfer& t = ui.transfer;
    if (t.buffer.size() > t.storedSize || t.done.size() > t.count || t.count > kMaxAssets ||
        t.imagesSoFar > t.imageBytes || t.soundsSoFar > t.soundBytes)
        std::abort();
    if (ui.decals.size() > kMaxUiDecals || ui.scaledThings.size() > kMaxScaledThings ||
        ui.labels.size() > kMaxUiLabels || ui.sounds.size() > kMaxUiSounds || ui.tooltip.size() > kMaxUiTooltipLines)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LuauVm::Limits limits;
    limits.memoryBytes = 4u << 20;
    limits.maxChecks = 200000;
    ScriptUiClient client(limits);
    std::size_t sent = 0;
    client.setSink([&sent](std::span<const std::uint8_t>) { ++sent; });
    client.setUi("fuzz", "Fuzz", 5, kUi);
    std::uint64_t clock = 0;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t kind = data[at];
        std::size_t length = static_cast<std::size_t>(data[at + 1] | data[at + 2] << 8);
        at += 3;
        length = std::min(length, size - at);
        const std::span<const std::uint8_t> bytes(data + at, length);
        at += length;
        if (kind == 0x7F) {
            client.frame(clock += 33);
        } else if (kind & 0x80) {
            client.receive(bytes);
        } else if (auto message = makeModeMessage(kModeUiCode, static_cast<UiMessageKind>(kind), bytes)) {
            client.receive(*message);
        }
        check(client.impl());
    }
    client.frame(clock + 33);
    check(client.impl());
    return 0;
}

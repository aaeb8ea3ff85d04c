// Sequences of players' mode UI messages against a mode whose hooks take
// them: nothing may crash or throw out of the mode, and the mode's UI
// records keep their rules (at most 20 values a window pass).
//
// Input: records of a control byte (bits 0-1 the peer, bit 2: the peer gets
// a UI record, bit 3: the peer's record goes, bit 4: an open choice of 3),
// a length byte and that many bytes of message.
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

constexpr const char* kScript = R"(
local mode = {}
local got = 0
function mode.onUiMessage(player, value)
    got += 1
    if typeof(value) == "table" and value.fail then error("asked to fail") end
end
function mode.onChoice(player, index)
    if index == 2 then error("two") end
end
return mode
)";

qor::modes::script::ScriptedMode& fixtureMode() {
    using namespace qor::modes::script;
    static std::unique_ptr<ScriptedMode> mode = [] {
        auto package = std::make_shared<ModPackage>();
        package->manifest.id = "fuzz";
        package->readOverride = [](std::string_view path) -> std::optional<std::string> {
            if (path == "server/main.luau")
                return std::string(kScript);
            return std::nullopt;
        };
        auto made = std::make_unique<ScriptedMode>(package, qor::modes::ServerContext{},
                                                   LuauVm::Limits{16u << 20, 1000000, 1000, 0, 0});
        qor::server::GameHost::Options options;
        made->configure(options);
        return made;
    }();
    return *mode;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& impl = fixtureMode().impl();
    impl.uiPeers.clear();
    impl.pendingChoices.clear();
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t control = data[at];
        const std::size_t length = data[at + 1];
        at += 2;
        const std::size_t take = std::min(length, size - at);
        const auto peer = static_cast<std::uint8_t>(control & 3);
        if (control & 4)
            impl.uiPeers.try_emplace(peer);
        if (control & 8)
            impl.uiPeers.erase(peer);
        if (control & 16)
            impl.pendingChoices[peer] = 3;
        const bool ran = impl.guarded(
            "onUiMessage", [&] { impl.onModeMessage(peer, std::span<const std::uint8_t>(data + at, take)); });
        if (!ran)
            std::abort(); // the dispatch itself never throws
        for (const auto& [p, ui] : impl.uiPeers)
            if (ui.windowCount > 21)
                std::abort();
        at += take;
    }
    if (impl.L() && lua_gettop(impl.L()) != 0)
        std::abort();
    return 0;
}

#pragma once

// A preview UI client whose messages to the server are kept, and the frames
// of host messages the tests feed it.

#include "modes/client/script_ui_client.h"
#include "modes/script/ui_messages.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes::script::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes frame(UiMessageKind kind, const Bytes& payload) {
    return *makeModeMessage(kModeUiCode, kind, payload);
}

inline Bytes header(std::uint8_t api, std::uint32_t size, std::string_view id = "m", std::string_view name = "Mode") {
    Bytes p{api};
    appendU32(p, size);
    appendText(p, id);
    appendText(p, name);
    return frame(UiMessageKind::UiHeader, p);
}

inline Bytes chunk(std::uint32_t offset, std::string_view bytes) {
    Bytes p;
    appendU32(p, offset);
    p.insert(p.end(), bytes.begin(), bytes.end());
    return frame(UiMessageKind::UiChunk, p);
}

struct SentMessage {
    std::uint8_t kind = 0;
    Bytes payload;
    // A UiFailure's text.
    std::string text() const {
        if (payload.size() < 2)
            return {};
        const std::size_t size = payload[0] | payload[1] << 8;
        return std::string(payload.begin() + 2, payload.begin() + 2 + static_cast<std::ptrdiff_t>(size));
    }
};

struct PreviewClient {
    ScriptUiClient ui{LuauVm::Limits{}};
    std::vector<SentMessage> sent;

    PreviewClient() {
        ui.setSink([this](std::span<const std::uint8_t> bytes) {
            sent.push_back(SentMessage{bytes[1], Bytes(bytes.begin() + 4, bytes.end())});
        });
    }
    bool load(std::string_view source, int api = 5) { return ui.setUi("test", "Test mode", api, source); }
    std::vector<std::uint8_t> kinds() const {
        std::vector<std::uint8_t> out;
        for (const SentMessage& m : sent)
            out.push_back(m.kind);
        return out;
    }
    void feed(const Bytes& message) { ui.receive(message); }
};

} // namespace qor::modes::script::test

// The mode UI messages the host sends, as the client reads them: the UI
// script in pieces, values and views for the script, values too large for one
// message. Every length is checked against the payload before it is read and
// against the client's caps before anything is kept.
#include "modes/client/script_ui_impl.h"
#include "modes/client/ui_world_natives.h"

#include "modes/script/ui_messages.h"
#include "qor/compress/compressed_map_codec.h"

#include <exception>
#include <string>

namespace qor::modes::script {

namespace {

// Reads payload fields in order; a field that doesn't fit reads as 0 (a text
// as empty) and marks the payload short.
class PayloadCursor {
public:
    explicit PayloadCursor(std::span<const std::uint8_t> payload) : payload_(payload) {}

    std::uint8_t u8() {
        if (!fits(1))
            return 0;
        return payload_[at_++];
    }
    std::uint16_t u16() {
        if (!fits(2))
            return 0;
        const std::uint16_t value = static_cast<std::uint16_t>(payload_[at_] | payload_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    std::uint32_t u32() {
        if (!fits(4))
            return 0;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | payload_[at_ + static_cast<std::size_t>(i)];
        at_ += 4;
        return value;
    }
    std::string text() {
        const std::size_t before = at_;
        const std::uint16_t size = u16();
        if (short_ || !fits(size)) {
            at_ = before;
            short_ = true;
            return {};
        }
        std::string out(reinterpret_cast<const char*>(payload_.data() + at_), size);
        at_ += size;
        return out;
    }
    std::span<const std::uint8_t> rest() const { return payload_.subspan(at_); }
    bool isShort() const { return short_; }

private:
    bool fits(std::size_t count) {
        if (payload_.size() - at_ >= count)
            return true;
        short_ = true;
        return false;
    }

    std::span<const std::uint8_t> payload_;
    std::size_t at_ = 0;
    bool short_ = false;
};

constexpr std::size_t kMaxHostName = 32;

} // namespace

void ScriptUiClient::Impl::receive(std::span<const std::uint8_t> message) {
    try {
        dispatch(message);
    } catch (const std::exception& e) {
        drawing = -1;
        stop(std::string("the UI failed: ") + e.what());
    }
}

void ScriptUiClient::Impl::dispatch(std::span<const std::uint8_t> message) {
    if (message.size() < kModeUiHeaderBytes || message[0] != kModeUiCode)
        return;
    const std::size_t length = static_cast<std::size_t>(message[2] | message[3] << 8);
    if (message.size() - kModeUiHeaderBytes < length)
        return;
    const std::span<const std::uint8_t> payload = message.subspan(kModeUiHeaderBytes, length);
    PayloadCursor in(payload);
    switch (static_cast<UiMessageKind>(message[1])) {
        case UiMessageKind::UiHeader: {
            const std::uint8_t uiApi = in.u8();
            const std::uint32_t size = in.u32();
            const std::string id = in.text();
            const std::string name = in.text();
            if (in.isShort())
                return;
            stop({});
            modeId = id.substr(0, kMaxHostName);
            modeName = cutUtf8(name, kMaxHostName);
            source.clear();
            receiving = true;
            sourceLength = size;
            requestedApi = uiApi;
            if (uiApi == 0 || uiApi > kMaxUiApi) {
                receiving = false;
                reportRefusal("written for another UI API", "the server's UI is for another API");
                return;
            }
            if (uiApi == 1) {
                assets.reset();
                transfer = UiAssetsTransfer{};
            }
            if (size > kMaxUiSource) {
                receiving = false;
                reportRefusal("the UI is over the 256 KB cap", "the server's UI is over the 256 KB cap");
                return;
            }
            if (uiApi >= 2 && (transfer.active || !transferError.empty())) {
                receiving = false;
                const std::string kept = transferError.empty() ? "its assets came short" : transferError;
                reportRefusal("its assets were refused: " + kept, kept);
                return;
            }
            if (size == 0) {
                receiving = false;
                loadScript();
            }
            return;
        }
        case UiMessageKind::UiChunk: {
            const std::uint32_t offset = in.u32();
            if (!receiving || in.isShort() || offset != source.size())
                return;
            const std::span<const std::uint8_t> piece = in.rest();
            if (source.size() + piece.size() > sourceLength) {
                receiving = false;
                source.clear();
                return;
            }
            source.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            if (source.size() == sourceLength) {
                receiving = false;
                loadScript();
            }
            return;
        }
        case UiMessageKind::Value:
        case UiMessageKind::View:
            if (!vm || received.size() >= kMaxUiReceived)
                return;
            received.push_back(UiReceivedValue{message[1], {payload.begin(), payload.end()}});
            return;
        case UiMessageKind::UiUnload:
            receiving = false;
            stop({});
            source.clear();
            return;
        case UiMessageKind::BigValueHeader: {
            resetBigValue();
            const std::uint32_t decoded = in.u32();
            const std::uint8_t coding = in.u8();
            const std::uint32_t stored = in.u32();
            const std::uint64_t most = std::uint64_t{decoded} + decoded / 8 + 64;
            if (in.isShort() || decoded < 1 || decoded > kMaxUiSource || coding > 1 || stored == 0 || stored > most ||
                (coding == 0 && stored != decoded))
                return;
            bigValue.active = true;
            bigValue.decodedSize = decoded;
            bigValue.coding = coding;
            bigValue.storedSize = stored;
            bigValue.buffer.reserve(stored);
            return;
        }
        case UiMessageKind::BigValueChunk: {
            const std::uint32_t offset = in.u32();
            if (!bigValue.active || in.isShort() || offset != bigValue.buffer.size()) {
                resetBigValue();
                return;
            }
            const std::span<const std::uint8_t> piece = in.rest();
            if (std::uint64_t{bigValue.buffer.size()} + piece.size() > bigValue.storedSize) {
                resetBigValue();
                return;
            }
            bigValue.buffer.insert(bigValue.buffer.end(), piece.begin(), piece.end());
            if (bigValue.buffer.size() < bigValue.storedSize)
                return;
            std::vector<std::uint8_t> value;
            if (bigValue.coding == 1) {
                try {
                    value = qor::qxzDecompress(bigValue.buffer, bigValue.decodedSize, bigValue.decodedSize);
                } catch (const std::exception&) {
                    value.clear();
                }
            } else {
                value = std::move(bigValue.buffer);
            }
            if (value.size() == bigValue.decodedSize && vm && received.size() < kMaxUiReceived &&
                bigPending < kMaxUiBigPending) {
                received.push_back(
                    UiReceivedValue{static_cast<std::uint8_t>(UiMessageKind::BigValueHeader), std::move(value)});
                ++bigPending;
            }
            resetBigValue();
            return;
        }
        case UiMessageKind::AssetsHeader:
        case UiMessageKind::AssetHeader:
        case UiMessageKind::AssetChunk:
            onAssetsMessage(message[1], payload);
            return;
        case UiMessageKind::Weather:
        case UiMessageKind::BookIsTheMod:
        case UiMessageKind::DrawScale:
        case UiMessageKind::Decal:
        case UiMessageKind::RemoveDecal:
            onWorldMessage(message[1], payload);
            return;
        default:
            // None, and the kinds the client sends, are ignored.
            return;
    }
}

} // namespace qor::modes::script

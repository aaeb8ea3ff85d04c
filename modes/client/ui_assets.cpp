// The mod's pictures and sounds as the host ships them before the UI: a
// header announcing the set, then each asset's header and its bytes in
// pieces. Every field is checked against the fixed caps and what the header
// announced, in 64 bits and before anything is allocated; any fault ends the
// transfer with one text that a later UI header is refused with.
#include "modes/client/script_ui_impl.h"

#include "modes/script/ui_messages.h"
#include "qor/compress/compressed_map_codec.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace qor::modes::script {

namespace {

constexpr std::uint64_t kMaxSoundFrames = 4194304;
constexpr std::size_t kMaxReserve = 1048576;

// Reads payload fields in order; a field that doesn't fit marks it short.
class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> payload) : payload_(payload) {}
    std::uint64_t read(std::size_t width) {
        if (payload_.size() - at_ < width) {
            short_ = true;
            at_ = payload_.size();
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = width; i-- > 0;)
            value = value << 8 | payload_[at_ + i];
        at_ += width;
        return value;
    }
    std::string text() {
        const std::size_t size = static_cast<std::size_t>(read(2));
        if (short_ || payload_.size() - at_ < size) {
            short_ = true;
            at_ = payload_.size();
            return {};
        }
        std::string out(reinterpret_cast<const char*>(payload_.data() + at_), size);
        at_ += size;
        return out;
    }
    std::span<const std::uint8_t> rest() const { return payload_.subspan(at_); }
    bool isShort() const { return short_; }

private:
    std::span<const std::uint8_t> payload_;
    std::size_t at_ = 0;
    bool short_ = false;
};

const std::string kPrefix = "the server's assets: ";

} // namespace

void ScriptUiClient::Impl::failAssets(std::string text) {
    transfer = UiAssetsTransfer{};
    assets.reset();
    transferError = std::move(text);
}

void ScriptUiClient::Impl::finishAssets() {
    if (!transfer.active || transfer.pending || transfer.done.size() != transfer.count)
        return;
    auto set = std::make_shared<ModAssets>();
    set->assets = std::move(transfer.done);
    set->finish();
    transfer = UiAssetsTransfer{};
    assets = std::move(set);
}

void ScriptUiClient::Impl::onAssetsMessage(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    Fields in(payload);
    if (kind == static_cast<std::uint8_t>(UiMessageKind::AssetsHeader)) {
        const std::uint64_t count = in.read(2);
        const std::uint64_t imageBytes = in.read(4);
        const std::uint64_t soundBytes = in.read(4);
        if (in.isShort())
            return failAssets(kPrefix + "a short header");
        if (count > kMaxAssets || imageBytes > kMaxImageBytes || soundBytes > kMaxSoundBytes)
            return failAssets("the server's assets are over the caps");
        failAssets({});
        transfer.active = true;
        transfer.count = static_cast<std::uint16_t>(count);
        transfer.imageBytes = static_cast<std::uint32_t>(imageBytes);
        transfer.soundBytes = static_cast<std::uint32_t>(soundBytes);
        finishAssets();
        return;
    }
    if (!transfer.active)
        return;
    if (kind == static_cast<std::uint8_t>(UiMessageKind::AssetHeader)) {
        const std::uint64_t index = in.read(2);
        const std::uint64_t assetKind = in.read(1);
        ModAsset asset;
        asset.name = in.text();
        asset.kind = static_cast<std::uint8_t>(assetKind);
        std::uint64_t decoded = 0;
        if (assetKind == ModAsset::Image) {
            const std::uint64_t width = in.read(2);
            const std::uint64_t height = in.read(2);
            if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide)
                return failAssets(kPrefix + "an image over " + std::to_string(kMaxImageSide) + " a side");
            decoded = width * height * 4;
            if (transfer.imagesSoFar + decoded > transfer.imageBytes)
                return failAssets(kPrefix + "images over what it said");
            asset.width = static_cast<std::int32_t>(width);
            asset.height = static_cast<std::int32_t>(height);
        } else if (assetKind == ModAsset::Sound) {
            const std::uint64_t rate = in.read(4);
            const std::uint64_t channels = in.read(1);
            if (in.isShort())
                return failAssets(kPrefix + "a sound out of bounds");
            const std::uint64_t frames = in.read(4);
            if (channels < 1 || channels > 2 || rate < 1 || rate > static_cast<std::uint64_t>(kMaxSoundRate) ||
                frames < 1 || frames > kMaxSoundFrames)
                return failAssets(kPrefix + "a sound out of bounds");
            decoded = frames * channels * 2;
            if (transfer.soundsSoFar + decoded > transfer.soundBytes)
                return failAssets(kPrefix + "sounds over what it said");
            asset.rate = static_cast<std::int32_t>(rate);
            asset.channels = static_cast<std::uint8_t>(channels);
        } else {
            return failAssets(kPrefix + "an unknown kind");
        }
        const std::uint64_t coding = in.read(1);
        const std::uint64_t stored = in.read(4);
        if (in.isShort())
            return failAssets(kPrefix + "a short asset");
        if (transfer.pending || index != transfer.done.size() || index >= transfer.count)
            return failAssets(kPrefix + "out of order");
        if (!isAssetName(asset.name) || (!transfer.done.empty() && !(transfer.done.back().name < asset.name)))
            return failAssets(kPrefix + "a bad name");
        if (coding > 1 || (coding == 1 && (stored == 0 || stored > decoded)) || (coding == 0 && stored != decoded))
            return failAssets(kPrefix + "a bad coding");
        transfer.asset = std::move(asset);
        transfer.pending = true;
        transfer.coding = static_cast<std::uint8_t>(coding);
        transfer.decodedSize = decoded;
        transfer.storedSize = static_cast<std::uint32_t>(stored);
        transfer.buffer.clear();
        transfer.buffer.reserve(std::min<std::size_t>(transfer.storedSize, kMaxReserve));
        return;
    }
    if (kind != static_cast<std::uint8_t>(UiMessageKind::AssetChunk))
        return;
    const std::uint64_t index = in.read(2);
    const std::uint64_t offset = in.read(4);
    const std::span<const std::uint8_t> piece = in.rest();
    if (in.isShort() || !transfer.pending || index != transfer.done.size() || offset != transfer.buffer.size() ||
        piece.empty() || transfer.buffer.size() + std::uint64_t{piece.size()} > transfer.storedSize)
        return failAssets(kPrefix + "a bad chunk");
    transfer.buffer.insert(transfer.buffer.end(), piece.begin(), piece.end());
    if (transfer.buffer.size() < transfer.storedSize)
        return;
    std::vector<std::uint8_t> bytes;
    if (transfer.coding == 1) {
        try {
            bytes = qor::qxzDecompress(transfer.buffer, static_cast<std::size_t>(transfer.decodedSize),
                                       static_cast<std::size_t>(transfer.decodedSize));
        } catch (const std::exception&) {
            return failAssets(kPrefix + "bad QXZ");
        }
        if (bytes.size() != transfer.decodedSize)
            return failAssets(kPrefix + "bad QXZ");
    } else {
        bytes = std::move(transfer.buffer);
    }
    transfer.buffer = {};
    transfer.pending = false;
    ModAsset asset = std::move(transfer.asset);
    if (asset.kind == ModAsset::Image) {
        asset.pixels = std::move(bytes);
        transfer.imagesSoFar += transfer.decodedSize;
    } else {
        asset.samples.resize(bytes.size() / 2);
        for (std::size_t i = 0; i < asset.samples.size(); ++i)
            asset.samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        transfer.soundsSoFar += transfer.decodedSize;
    }
    const std::string verdict = checkAsset(asset);
    if (!verdict.empty())
        return failAssets(kPrefix + verdict);
    transfer.done.push_back(std::move(asset));
    finishAssets();
}

} // namespace qor::modes::script

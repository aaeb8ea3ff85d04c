// The game's video.bag and the HD pack the session has open, and the
// texture caches' loaders over them.
#include "qorcontent/session/session.h"

#include "qorcontent/catalog/export_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace videotools::gui {
namespace {

SourceImage sourceOf(const qor::video::DecodedImage& image) {
    SourceImage out;
    out.width = image.width;
    out.height = image.height;
    out.drawWidth = image.width;
    out.drawHeight = image.height;
    out.offsetX = image.offsetX;
    out.offsetY = image.offsetY;
    out.type = image.type;
    out.headerByte = image.headerByte;
    out.rgba = image.pixels;
    out.materialMask = image.materials;
    out.hasEdgeMask = !image.edgeMask.empty();
    return out;
}

// How a pack slot is stored: "BC7, 5 mip levels", "zstd" and the like.
std::string storedAs(const qor::video::PackEntry* entry) {
    if (!entry)
        return {};
    static constexpr const char* kCodecs[] = {"stored", "zstd", "zstd + gradient", "BC7"};
    const char* codec = entry->codec < 4 ? kCodecs[entry->codec] : "?";
    const std::string levels =
        entry->codec == qor::video::kCodecBc7 ? fmt::format(", {} mip levels", entry->levelCount) : std::string();
    return fmt::format("{}{}", codec, levels);
}

} // namespace

void Session::installBagLoader() {
    bagTextures.clear();
    bagTextures.setDecoder([this](std::int32_t index) -> std::optional<SourceImage> {
        if (!bag || index < 0 || static_cast<std::size_t>(index) >= bag->imageCount())
            return std::nullopt;
        return sourceOf(bag->image(index));
    });
}

void Session::installHdLoader() {
    hdTextures.clear();
    hdTextures.setDecoder([this](std::int32_t index) -> std::optional<SourceImage> {
        if (!pack || index < 0)
            return std::nullopt;
        const auto n = static_cast<std::uint32_t>(index);
        std::optional<qor::video::PackImage> image = pack->read(n);
        if (!image)
            return std::nullopt;
        SourceImage out;
        out.width = image->width;
        out.height = image->height;
        out.drawWidth = image->sourceWidth;
        out.drawHeight = image->sourceHeight;
        out.offsetX = image->offsetX;
        out.offsetY = image->offsetY;
        out.type = image->type;
        out.headerByte = image->headerByte;
        out.rgba = std::move(image->pixels);
        out.materialMask = std::move(image->materials);
        out.hasEdgeMask = !image->edgeMask.empty();
        out.note = storedAs(pack->find(n));
        return out;
    });
}

void Session::openGame(const std::filesystem::path& dir) {
    bagTextures.clear();
    bagTextures.setDecoder({});
    hdTextures.clear();
    hdTextures.setDecoder({});
    bag.reset();
    openError.clear();
    bagCut.clear();
    gameDir = dir;
    bagSaved = false;
    try {
        const SourceFiles files = sourceFilesIn(dir);
        bagPath = files.videoBag;
        idxPath = files.videoIdx;
        thingPath = files.thingBin;
        bag = std::make_unique<EditedBag>(files);
        gameIdxCrc = fileCrc(idxPath);
        // Cut short, it opens (its index is whole) but the images past its
        // end can't be drawn: broken, though the rest is shown.
        if (const auto cut = bag->bag.cutShort())
            bagCut = fmt::format(
                "{}: cut short: video.idx reaches byte {}, the file ends at {} (image #{} on can't "
                "be drawn)",
                bagPath.string(), cut->second, bag->bag.bagSize(), cut->first);
    } catch (const std::exception& e) {
        bag.reset();
        openError = e.what();
        if (openError.empty())
            openError = "unknown error";
        // A stamp of a folder that isn't open would pass another pack.
        gameIdxCrc = 0;
        return;
    }
    installBagLoader();
    if (pack)
        openPack({});
}

void Session::openPack(const std::filesystem::path& file) {
    hdTextures.clear();
    hdTextures.setDecoder({});
    if (file.empty()) {
        if (pack)
            installHdLoader();
        return;
    }
    ++packGeneration_;
    try {
        pack = std::make_unique<EditedPack>(file);
    } catch (const std::exception& e) {
        pack.reset();
        fail(fmt::format("Couldn't open the pack {}: {}", file.string(), e.what()));
        return;
    }
    encodeOptions.bc7 = pack->bc7;
    installHdLoader();
    settings_.packPath = file.string();
}

void Session::closePack() {
    hdTextures.clear();
    hdTextures.setDecoder({});
    ++packGeneration_;
    pack.reset();
    settings_.packPath.clear();
}

void Session::newPack() {
    if (!bag)
        return;
    const auto count = static_cast<std::uint32_t>(bag->imageCount());
    ++packGeneration_;
    pack = std::make_unique<EditedPack>(count, count, gameIdxCrc);
    encodeOptions.bc7 = true;
    openPack({});
    setStatus("New empty image pack: put HD images in and save it as a new file");
}

bool Session::packFitsGame() const {
    return !pack || pack->indexCrc == 0 || pack->indexCrc == gameIdxCrc;
}

std::size_t Session::imageCount() const {
    const std::size_t bagCount = bag ? bag->imageCount() : 0;
    const std::size_t packCount = pack ? pack->imageCount() : 0;
    return std::max(bagCount, packCount);
}

void Session::forgetImage(std::int32_t index) {
    bagTextures.forget(index);
    hdTextures.forget(index);
}

} // namespace videotools::gui

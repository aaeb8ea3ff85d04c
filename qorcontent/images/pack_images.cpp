#include "qorcontent/images/pack_images.h"

#include "qor/video/image_pack.h"
#include "qor/video/image_pack_writer.h"
#include "qor/video/pack_image.h"
#include "qor/video/replacement_pack.h"
#include "qor/video/sprite_decoder.h"

#include <fmt/format.h>

#include <optional>

namespace videotools {
namespace {

// A quick zstd level: the images are few and saved with every Ctrl+S.
constexpr int kLevel = 3;

} // namespace

PackImagesSaved savePackImages(EditedBag& bag, const std::filesystem::path& file, std::uint32_t indexCrc) {
    PackImagesSaved saved;
    // The game takes a pack's image only at the size of video.bag's image it
    // replaces: an insert at a new size stays pending (it goes into a
    // video.bag of its own) rather than be written where it is never used.
    qor::video::ImageReplacements written;
    std::vector<qor::video::DecodedImage> images;
    for (const auto& [n, record] : bag.inserts) {
        qor::video::DecodedImage image = bag.image(n);
        std::optional<qor::video::SpriteSize> stock;
        try {
            stock = qor::video::spriteSize(bag.bag.imageBytes(n), bag.bag.entry(n).type);
        } catch (const std::exception&) {
            stock.reset();
        }
        if (!stock || *stock != qor::video::SpriteSize{image.width, image.height}) {
            saved.notAtItsSize.push_back(n);
            continue;
        }
        written.emplace(n, record);
        images.push_back(std::move(image));
    }
    if (written.empty()) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
            std::filesystem::remove(file); // its error propagates
            saved.removed = true;
        }
        bag.markSaved(written);
        return saved;
    }
    const auto count = static_cast<std::uint32_t>(bag.imageCount());
    qor::video::ImagePackWriter writer(file, count, count, indexCrc);
    std::size_t i = 0;
    for (const auto& [n, record] : written) {
        const qor::video::PackImage image(std::move(images[i++]), bag.bag.entry(n).name);
        writer.addImage(n, image, kLevel);
        ++saved.written;
    }
    writer.finish();
    bag.markSaved(written);
    return saved;
}

std::vector<std::string> loadPackImages(EditedBag& bag, const std::filesystem::path& file, std::uint32_t indexCrc) {
    std::vector<std::string> problems;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return problems;
    const std::string where = file.filename().string();
    try {
        qor::video::ImagePack pack(file, qor::video::replacementPackBounds(bag.imageCount()));
        if (pack.sourceCrc() == 0) {
            problems.push_back(
                fmt::format("{} isn't stamped with the video.idx it was made for: its images aren't put in", where));
            return problems;
        }
        if (pack.sourceCrc() != indexCrc) {
            problems.push_back(
                fmt::format("{} was made for another video.idx (CRC {:08X}, the game's is {:08X}): "
                            "its images aren't put in",
                            where, pack.sourceCrc(), indexCrc));
            return problems;
        }
        // Each slot is measured against the bag's image it replaces before
        // anything of it is decoded.
        const std::vector<qor::video::SlotFit> fits = qor::video::replacementSlots(
            pack, bag.bag.entries(), [&](std::uint32_t segment) -> const auto& { return bag.bag.segment(segment); });
        for (std::size_t n = 0; n < fits.size(); ++n) {
            if (fits[n] == qor::video::SlotFit::empty)
                continue;
            if (fits[n] == qor::video::SlotFit::pastTheBag) {
                problems.push_back(fmt::format("{}: #{} is past video.bag's images", where, n));
                continue;
            }
            if (fits[n] == qor::video::SlotFit::notAtItsSize) {
                problems.push_back(fmt::format("{}: #{} isn't at its stock size", where, n));
                continue;
            }
            try {
                std::optional<qor::video::PackImage> image = pack.read(n, true, false);
                if (!image)
                    continue;
                qor::video::DecodedImage decoded = qor::video::stockImage(std::move(*image));
                bag.insert(static_cast<std::int64_t>(n), decoded);
                bag.markSlotSaved(static_cast<std::uint32_t>(n));
            } catch (const std::exception& slotError) {
                problems.push_back(fmt::format("{}: #{}: {}", where, n, slotError.what()));
            }
        }
    } catch (const std::exception& e) {
        problems.push_back(fmt::format("{}: {}", where, e.what()));
    }
    return problems;
}

} // namespace videotools

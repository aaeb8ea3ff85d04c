#include "qorcontent/images/pack_images.h"

#include "qor/video/image_pack.h"
#include "qor/video/image_pack_writer.h"
#include "qor/video/pack_image.h"

#include <fmt/format.h>

namespace videotools {
namespace {

// A quick zstd level: the images are few and saved with every Ctrl+S.
constexpr int kLevel = 3;

} // namespace

PackImagesSaved savePackImages(EditedBag& bag, const std::filesystem::path& file, std::uint32_t indexCrc) {
    PackImagesSaved saved;
    const qor::video::ImageReplacements written = bag.inserts;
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
    for (const auto& [n, record] : written) {
        const qor::video::PackImage image(bag.image(n), bag.bag.entry(n).name);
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
        qor::video::ImagePack pack(file);
        if (pack.sourceCrc() != 0 && pack.sourceCrc() != indexCrc) {
            problems.push_back(
                fmt::format("{} was made for another video.idx (CRC {:08X}, the game's is {:08X}): "
                            "its images aren't put in",
                            where, pack.sourceCrc(), indexCrc));
            return problems;
        }
        const std::size_t slots = pack.entries().size();
        for (std::size_t n = 0; n < slots; ++n) {
            const qor::video::PackEntry& e = pack.entries()[n];
            if (!e.present())
                continue;
            if (n >= bag.imageCount()) {
                problems.push_back(fmt::format("{}: #{} is past video.bag's images", where, n));
                continue;
            }
            if (static_cast<std::int32_t>(e.width) != e.sourceWidth ||
                static_cast<std::int32_t>(e.height) != e.sourceHeight) {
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

#include "qorcontent/images/edited_bag.h"
#include "qorcontent/images/saved_edits.h"

#include "qor/core/format_error.h"
#include "qor/video/image_bag.h"
#include "qor/video/sprite_decoder.h"
#include "qor/video/sprite_encoder.h"

#include <fmt/format.h>

namespace videotools {

EditedBag::EditedBag(const SourceFiles& sourceFiles) : files(sourceFiles), bag(files) {}

qor::video::DecodedImage EditedBag::image(std::int64_t n) {
    if (n >= 0 && static_cast<std::uint64_t>(n) < imageCount())
        if (auto it = inserts.find(static_cast<std::uint32_t>(n)); it != inserts.end())
            return qor::video::decodeSprite(it->second, bag.entry(static_cast<std::size_t>(n)).type);
    return bag.decode(n);
}

qor::video::DecodedImage EditedBag::insert(std::int64_t n, qor::video::DecodedImage& image) {
    if (n < 0 || static_cast<std::uint64_t>(n) >= imageCount())
        throw qor::FormatError(fmt::format("video.bag has no image #{}", n));
    const auto index = static_cast<std::uint32_t>(n);
    image.type = bag.entry(index).type;
    std::vector<std::uint8_t> record = qor::video::encodeSprite(image);
    qor::video::DecodedImage shown = qor::video::decodeSprite(record, image.type);
    // A stored record that can't be read (it runs past its segment, say)
    // differs from any new one: the insert is what mends the slot.
    bool same = false;
    try {
        same = bag.imageBytes(n) == record;
    } catch (const std::exception&) {
        same = false;
    }
    if (same)
        inserts.erase(index);
    else
        inserts[index] = std::move(record);
    return shown;
}

void EditedBag::revert(std::int64_t n) {
    if (n >= 0 && n <= static_cast<std::int64_t>(UINT32_MAX))
        inserts.erase(static_cast<std::uint32_t>(n));
}

void EditedBag::markSlotSaved(std::uint32_t n) {
    if (auto it = inserts.find(n); it != inserts.end())
        saved_[n] = it->second;
    else
        saved_.erase(n);
}

std::size_t EditedBag::unsavedCount() const {
    return unsavedSlots(inserts, saved_);
}

bool EditedBag::slotSaved(std::uint32_t n) const {
    const auto it = inserts.find(n);
    const auto was = saved_.find(n);
    return it != inserts.end() && was != saved_.end() && was->second == it->second;
}

std::filesystem::path indexPathFor(const std::filesystem::path& bagPath) {
    std::filesystem::path out = bagPath;
    out.replace_extension(".idx");
    return out;
}

qor::video::ImageBagSaveStats saveBag(const SourceFiles& files, const qor::video::ImageReplacements& inserts,
                                      const std::filesystem::path& targetBag, const SaveProgress& progress,
                                      const std::atomic<bool>* cancel) {
    qor::video::ImageBag source(files.videoBag, files.videoIdx);
    qor::video::ImageBagProgress forward;
    if (progress)
        forward = [&progress](std::size_t done, std::size_t total) { progress(done, total); };
    return qor::video::writeImageBag(source, inserts, targetBag, indexPathFor(targetBag), forward, cancel);
}

} // namespace videotools

#include "qorcontent/images/image_extraction.h"

#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/images/image_file_set.h"

#include "qor/video/image_pack.h"
#include "qor/video/sprite_decoder.h"

#include <fmt/format.h>

#include <climits>
#include <memory>
#include <optional>

namespace videotools {

void ExtractResult::fail(std::uint32_t index, std::string_view text) {
    ++failed;
    if (messages.size() < kKeptMessages)
        messages.push_back(fmt::format("#{}: {}", index, text));
}

ExtractResult extractImages(const ExtractRequest& request, const SaveProgress& progress,
                            const std::atomic<bool>* cancel) {
    ExtractResult result;
    std::optional<CachedImageBag> bag;
    if (request.bag)
        bag.emplace(request.files);
    std::unique_ptr<qor::video::ImagePack> pack;
    if (request.hd && !request.packFile.empty())
        pack = std::make_unique<qor::video::ImagePack>(request.packFile, qor::video::hdPackBounds());

    const std::uint64_t total = request.indices.size();
    std::uint64_t position = 0;
    for (; position < total; ++position) {
        if (cancel && cancel->load())
            break;
        if (progress && position % 16 == 0)
            progress(position, total);
        const std::uint32_t n = request.indices[position];
        if (n > static_cast<std::uint32_t>(INT32_MAX)) {
            result.fail(n, "no such slot");
            continue;
        }
        const auto slot = static_cast<std::int32_t>(n);

        if (bag && n < bag->imageCount()) {
            try {
                const qor::video::ImageBagEntry& entry = bag->entry(n);
                const auto insert = request.bagInserts.find(n);
                const qor::video::DecodedImage image = insert != request.bagInserts.end()
                                                           ? qor::video::decodeSprite(insert->second, entry.type)
                                                           : bag->decode(slot);
                exportBagImage(image, slot, entry.name, request.folder);
                ++result.bagImages;
            } catch (const std::exception& e) {
                result.fail(n, e.what());
            }
        }

        if (request.hd) {
            try {
                std::optional<qor::video::PackImage> image;
                if (const auto edit = request.packEdits.find(n); edit != request.packEdits.end()) {
                    if (edit->second.encoded && edit->second.decoded)
                        image = *edit->second.decoded;
                } else if (pack && n < pack->entries().size() && pack->entries()[n].present()) {
                    image = pack->read(n, false, false);
                }
                if (image) {
                    exportPackImage(*image, slot, request.folder);
                    ++result.hdImages;
                }
            } catch (const std::exception& e) {
                result.fail(n, e.what());
            }
        }
    }
    // Also after a cancel, and then with the positions actually done, so a
    // stopped job never looks complete.
    if (progress)
        progress(position, total);
    return result;
}

} // namespace videotools

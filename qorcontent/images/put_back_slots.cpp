#include "qorcontent/images/put_back_slots.h"

#include "qorcontent/images/replacement_images.h"

#include <fmt/format.h>

#include <stdexcept>

namespace videotools {

qor::video::DecodedImage putBagImage(const PutFile& file, std::int32_t index, EditedBag& bag,
                                     std::vector<std::string>& notes) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= bag.imageCount())
        throw std::runtime_error(fmt::format("video.bag has no image #{}", index));
    qor::video::DecodedImage current;
    try {
        current = bag.image(index);
    } catch (const std::exception& e) {
        // A damaged record must not keep its slot from being mended: build
        // against what the index and the sidecar still say.
        current = qor::video::DecodedImage{};
        current.type = bag.bag.entry(static_cast<std::size_t>(index)).type;
        if (file.sidecar) {
            current.offsetX = file.sidecar->offsetX;
            current.offsetY = file.sidecar->offsetY;
            current.headerByte = static_cast<std::uint8_t>(file.sidecar->headerByte);
        }
        notes.push_back(
            fmt::format("the slot's image can't be read ({}): built from the PNG and its sidecar", e.what()));
    }
    return bagReplacement(file, current, notes);
}

qor::video::PackImage putPackImage(const PutFile& file, std::int32_t index, EditedBag& bag, EditedPack& pack,
                                   std::vector<std::string>& notes) {
    if (index < 0)
        throw std::runtime_error("no slot");
    const std::optional<qor::video::PackImage> current = pack.read(static_cast<std::uint32_t>(index));
    qor::video::DecodedImage reference;
    std::string name;
    if (static_cast<std::uint64_t>(index) < bag.imageCount()) {
        reference = bag.image(index);
        name = bag.bag.entry(static_cast<std::size_t>(index)).name;
    } else if (current) {
        reference.type = current->type;
        reference.headerByte = current->headerByte;
        reference.width = current->sourceWidth;
        reference.height = current->sourceHeight;
        reference.offsetX = current->offsetX;
        reference.offsetY = current->offsetY;
        name = current->name;
    } else if (file.sidecar && file.sidecar->width >= 1) {
        reference.type = static_cast<std::uint8_t>(file.sidecar->type);
        reference.headerByte = static_cast<std::uint8_t>(file.sidecar->headerByte);
        reference.width = file.sidecar->width;
        reference.height = file.sidecar->height;
        reference.offsetX = file.sidecar->offsetX;
        reference.offsetY = file.sidecar->offsetY;
        name = file.sidecar->name;
    } else {
        throw std::runtime_error(fmt::format(
            "slot {} is past video.bag's images and empty: give it a sidecar (type, width, height, offsets)", index));
    }
    return hdReplacement(file, reference, name, current, notes);
}

} // namespace videotools

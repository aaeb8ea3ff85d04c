#include "qorcontent/images/edited_pack.h"
#include "qorcontent/images/saved_edits.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace videotools {
namespace {

void checkSlot(std::uint32_t n) {
    if (n >= kHdSlotLimit)
        throw std::out_of_range(fmt::format("slot {} is past the last HD slot ({})", n, kHdSlotLimit - 1));
}

} // namespace

EditedPack::EditedPack(const std::filesystem::path& path)
    : file(path), pack(std::make_unique<qor::video::ImagePack>(path, qor::video::hdPackBounds())) {
    baseCount = static_cast<std::uint32_t>(pack->entries().size());
    bagImageCount = pack->carriedValue();
    indexCrc = pack->sourceCrc();
    bc7 = std::any_of(pack->entries().begin(), pack->entries().end(),
                      [](const qor::video::PackEntry& e) { return e.present() && e.codec == qor::video::kCodecBc7; });
}

EditedPack::EditedPack(std::uint32_t imageCount, std::uint32_t bagCount, std::uint32_t crc)
    : baseCount(imageCount), bagImageCount(bagCount), indexCrc(crc), bc7(true) {}

std::uint32_t EditedPack::imageCount() const {
    if (edits.empty())
        return baseCount;
    return std::max(baseCount, edits.rbegin()->first + 1);
}

bool EditedPack::packHolds(std::uint32_t n) const {
    return pack && n < baseCount && n < pack->entries().size() && pack->entries()[n].present();
}

const qor::video::PackEntry* EditedPack::find(std::uint32_t n) const {
    if (auto it = edits.find(n); it != edits.end())
        return it->second.encoded ? &it->second.encoded->entry : nullptr;
    return packHolds(n) ? &pack->entries()[n] : nullptr;
}

std::string EditedPack::imageName(std::uint32_t n) const {
    if (auto it = edits.find(n); it != edits.end())
        return it->second.encoded ? it->second.encoded->name : std::string();
    return packHolds(n) ? std::string(pack->name(n)) : std::string();
}

std::optional<qor::video::PackImage> EditedPack::read(std::uint32_t n) {
    if (auto it = edits.find(n); it != edits.end()) {
        if (it->second.encoded && it->second.decoded)
            return *it->second.decoded;
        return std::nullopt;
    }
    if (packHolds(n))
        return pack->read(n, false, false);
    return std::nullopt;
}

void EditedPack::replace(std::uint32_t n, qor::video::EncodedImage image,
                         std::shared_ptr<const qor::video::PackImage> decoded) {
    checkSlot(n);
    image.entry.flags = static_cast<std::uint16_t>(image.entry.flags | qor::video::kSlotPresent);
    edits[n] = PendingImage{std::move(image), std::move(decoded), ++nextSerial_};
}

void EditedPack::remove(std::uint32_t n) {
    checkSlot(n);
    if (packHolds(n))
        edits[n] = PendingImage{{}, {}, ++nextSerial_};
    else
        edits.erase(n);
}

EditedPack::SavedEdits EditedPack::snapshot() const {
    SavedEdits out;
    for (const auto& [n, edit] : edits)
        out.emplace(n, edit.serial);
    return out;
}

std::size_t EditedPack::unsavedCount() const {
    return unsavedSlots(snapshot(), saved_);
}

} // namespace videotools

#pragma once

#include "qor/video/image_pack.h"
#include "qor/video/image_pack_writer.h"
#include "qor/video/pack_format.h"
#include "qor/video/pack_image.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace videotools {

// HD slots run from 0 to kHdSlotLimit - 1: a slot past them would make the
// pack's slot count overflow, and readers refuse a pack of more.
inline constexpr std::uint32_t kHdSlotLimit = qor::video::kHdPackMaxSlots;

// One pending edit of an HD slot: a replacement or an addition (encoded
// present), or the removal of the opened pack's image (encoded absent). The
// decoded image it was made from, shared read-only with the views, may be
// null.
struct PendingImage {
    std::optional<qor::video::EncodedImage> encoded;
    std::shared_ptr<const qor::video::PackImage> decoded;
    // Told apart from an earlier edit of the slot: what a save held.
    std::uint64_t serial = 0;
};
using PackEdits = std::map<std::uint32_t, PendingImage>;

// The HD image pack as it was opened (read only) plus the edits not yet
// saved. Slot n is the HD form of video.bag's image n. Main thread only;
// saving works on a snapshot (savePack).
class EditedPack {
public:
    // Opens the pack: qor::FormatError or std::system_error leave here.
    explicit EditedPack(const std::filesystem::path& path);
    // A new pack of imageCount empty slots.
    EditedPack(std::uint32_t imageCount, std::uint32_t bagImageCount, std::uint32_t indexCrc);

    std::filesystem::path file;                  // empty for a new pack
    std::unique_ptr<qor::video::ImagePack> pack; // absent for a new pack
    std::uint32_t baseCount = 0;                 // the opened pack's slots
    std::uint32_t bagImageCount = 0;             // header word: the bag's image count
    std::uint32_t indexCrc = 0;                  // header word: video.idx's CRC-32, 0 for none
    bool bc7 = false;                            // holds BC7 images (a new pack: true)
    PackEdits edits;

    // The slots a saved pack holds: baseCount, or one past the highest edit.
    std::uint32_t imageCount() const;
    // Slot n's index entry as a save would write it, or null.
    const qor::video::PackEntry* find(std::uint32_t n) const;
    bool has(std::uint32_t n) const { return find(n) != nullptr; }
    std::string imageName(std::uint32_t n) const;
    // Slot n's image as a save would hold it: the pending image's decoded
    // form (nothing when it has none), else the opened pack's slot, whose
    // read errors propagate.
    std::optional<qor::video::PackImage> read(std::uint32_t n);

    // std::out_of_range "slot {} is past the last HD slot (1048575)" for n
    // from kHdSlotLimit; nothing changes then.
    void replace(std::uint32_t n, qor::video::EncodedImage image, std::shared_ptr<const qor::video::PackImage> decoded);
    void remove(std::uint32_t n);

    // Each edited slot's serial as a save takes it.
    using SavedEdits = std::map<std::uint32_t, std::uint64_t>;
    SavedEdits snapshot() const;
    // The edits a save wrote (its snapshot) count as saved till changed.
    void markSaved(SavedEdits written) { saved_ = std::move(written); }
    // Slots whose edit differs from the one saved last (a slot reverted after
    // its save counts too).
    std::size_t unsavedCount() const;

private:
    bool packHolds(std::uint32_t n) const;

    std::uint64_t nextSerial_ = 0;
    SavedEdits saved_;
};

} // namespace videotools

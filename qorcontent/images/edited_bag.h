#pragma once

#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/catalog/export_names.h"
#include "qorcontent/images/save_progress.h"

#include "qor/video/decoded_image.h"
#include "qor/video/image_bag_writer.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace videotools {

// The game's video.bag as it is on disk plus the images put back into it
// but not yet saved, each held as the sprite record the game will read.
// Main thread only; saving works on a snapshot (saveBag).
class EditedBag {
public:
    // Opens the bag and its index: qor::FormatError or std::system_error
    // leave here.
    explicit EditedBag(const SourceFiles& sourceFiles);

    SourceFiles files;
    CachedImageBag bag;
    // Image index to its new record; never equal to the stored record.
    qor::video::ImageReplacements inserts;

    std::size_t imageCount() const { return bag.imageCount(); }

    // Image n as a save would hold it; decode errors propagate.
    qor::video::DecodedImage image(std::int64_t n);
    // Puts the image into slot n in that slot's own type (image.type is set
    // to it) and gives back what the game will draw: the new record decoded.
    // A record equal to the stored one leaves no pending insert. qor::
    // FormatError "video.bag has no image #{}" for an index outside the bag,
    // or the encoder's refusal; nothing changes then.
    qor::video::DecodedImage insert(std::int64_t n, qor::video::DecodedImage& image);
    void revert(std::int64_t n);

    // The inserts a save wrote (a copy taken when it started) count as saved
    // till changed.
    void markSaved(qor::video::ImageReplacements written) { saved_ = std::move(written); }
    // Slot n as it is now counts as saved.
    void markSlotSaved(std::uint32_t n);
    // Slots whose insert differs from the one saved last (a slot reverted
    // after its save counts too).
    std::size_t unsavedCount() const;
    // Slot n's insert is the one saved last.
    bool slotSaved(std::uint32_t n) const;

private:
    qor::video::ImageReplacements saved_;
};

// The index beside a bag file: its extension replaced by ".idx" (appended
// when it has none).
std::filesystem::path indexPathFor(const std::filesystem::path& bagPath);

// Writes a new bag at targetBag and its index beside it (indexPathFor) from
// the source files and the inserts, through ".part" files renamed into
// place. Opens a reader of its own. Runs on the job thread over a snapshot.
// A set cancel flag (may be null) stops it with qor::video::WriteCancelled,
// its partial files removed and the target as it was.
qor::video::ImageBagSaveStats saveBag(const SourceFiles& files, const qor::video::ImageReplacements& inserts,
                                      const std::filesystem::path& targetBag, const SaveProgress& progress,
                                      const std::atomic<bool>* cancel = nullptr);

} // namespace videotools

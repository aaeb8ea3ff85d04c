#pragma once

#include "qorcontent/images/edited_pack.h"
#include "qorcontent/images/save_progress.h"

#include "qor/video/image_bag_writer.h" // WriteCancelled

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace videotools {

struct PackSaveOptions {
    std::optional<std::uint32_t> indexCrc; // when set, the new header's CRC word
    bool copyAnimations = false;           // copy "<source>.animations.json" beside the new pack
};

struct PackSaveResult {
    std::uint64_t copiedAsStored = 0; // slots copied byte for byte from the source
    std::uint64_t written = 0;        // pending replacements and additions
    std::uint64_t removed = 0;        // removals applied
    std::uint32_t imageCount = 0;     // slots in the new pack
    bool sidecarCopied = false;
    // Why the animations sidecar wasn't copied, though asked and present;
    // the pack itself is saved all the same.
    std::string sidecarError;
};

// Writes a complete new pack at target from the source pack (empty for a new
// one) and the edits: every slot of the source not edited is copied as it is
// stored, nothing is decoded. The slot count is the largest of imageCount,
// the source's slots and one past the highest edit. The file is written
// beside the target and takes its place only once whole; a failure before
// that leaves the target untouched and propagates (qor::FormatError,
// std::system_error; std::out_of_range for an edit past the last HD slot).
// Progress every 512 slots and once at the end. The cancel flag (may be
// null) is read before each slot: set, the save stops with
// qor::video::WriteCancelled, its temporary file removed and the target as
// it was. Runs on the job thread over a snapshot of the session's pack.
PackSaveResult savePack(const std::filesystem::path& source, std::uint32_t imageCount, std::uint32_t bagImageCount,
                        std::uint32_t indexCrc, const PackEdits& edits, const std::filesystem::path& target,
                        const PackSaveOptions& options, const SaveProgress& progress,
                        const std::atomic<bool>* cancel = nullptr);

// The path with text appended to its whole file name.
std::filesystem::path withSuffix(const std::filesystem::path& path, const char* text);

} // namespace videotools

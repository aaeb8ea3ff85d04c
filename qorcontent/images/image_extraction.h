#pragma once

#include "qorcontent/catalog/export_names.h"
#include "qorcontent/images/edited_pack.h"
#include "qorcontent/images/save_progress.h"

#include "qor/video/image_bag_writer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace videotools {

// What an extraction job needs, copied when it starts: the game's files, the
// edits pending in the session's bag and pack (so that the files hold what a
// save would write), the slots to extract and where to.
struct ExtractRequest {
    SourceFiles files;
    qor::video::ImageReplacements bagInserts;
    std::filesystem::path packFile; // empty: no pack on disk
    PackEdits packEdits;
    std::vector<std::uint32_t> indices;
    bool bag = false;
    bool hd = false;
    std::filesystem::path folder;
};

struct ExtractResult {
    static constexpr std::size_t kKeptMessages = 20;

    std::uint64_t bagImages = 0;
    std::uint64_t hdImages = 0;
    std::uint64_t failed = 0;
    std::vector<std::string> messages; // "#N: reason", the first kKeptMessages

    void fail(std::uint32_t index, std::string_view text);
};

// Writes each requested slot's video.bag image and (when asked) HD image
// with exportBagImage / exportPackImage. Slots outside the bag, empty in the
// pack or removed by a pending edit are skipped; one image's failure is
// counted and the rest go on. Progress (may be empty) comes every 16
// positions and once at the end with the positions done; cancel (may be
// null) is read before each position. Errors opening the bag or the pack
// leave here before anything is written. Runs on the job thread: it reads
// only the request and readers of its own.
ExtractResult extractImages(const ExtractRequest& request, const SaveProgress& progress,
                            const std::atomic<bool>* cancel);

} // namespace videotools

#pragma once

#include "qor/video/image_pack_writer.h"
#include "qor/video/pack_image.h"

#include <cstdint>
#include <filesystem>

namespace videotools {

struct PackEncodeOptions {
    bool bc7 = false;
    float bc7RdoLambda = 0; // above 0: BC7 blocks that compress better
    std::int32_t level = 0; // zstd's level (below 1: planes stored as they are)
};

// An HD image in the pack's stored form: with bc7 set (and a pixel size
// above 0) its RGBA plane becomes BC7 levels (codec 3), else it is
// compressed as it is. Throws what qor::video::encodeImage throws for an
// inconsistent image (std::invalid_argument from encodeBc7 for an RGBA plane
// that doesn't fit the BC7 image's size). Runs on any thread; it only reads
// the image.
qor::video::EncodedImage encodeForPack(const qor::video::PackImage& image, const PackEncodeOptions& options);

// The CRC-32 of the whole file (an HD pack records video.idx's); the file's
// errors propagate.
std::uint32_t fileCrc(const std::filesystem::path& path);

} // namespace videotools

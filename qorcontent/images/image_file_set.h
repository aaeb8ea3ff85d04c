#pragma once

#include "qor/video/decoded_image.h"
#include "qor/video/pack_image.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace videotools {

// The files written for one image; a path is empty when that file wasn't.
struct ExportedImage {
    std::filesystem::path png;
    std::filesystem::path sidecar;
    std::filesystem::path materialMask;
    std::filesystem::path edgeMask;
};

// Writes a video.bag image for editing into folder (made when missing): the
// RGBA PNG and its grey masks when it has pixels, and its sidecar always,
// all named from putBackStem. The sidecar's text is made first, so a name it
// can't hold (not UTF-8) fails the export with nothing written. Encoder and
// file errors propagate; files written before them stay.
ExportedImage exportBagImage(const qor::video::DecodedImage& image, std::int32_t index, std::string_view name,
                             const std::filesystem::path& folder);

// The same for an HD image of slot index, under its own name, its PNG and
// masks at its pixel size.
ExportedImage exportPackImage(const qor::video::PackImage& image, std::int32_t index,
                              const std::filesystem::path& folder);

} // namespace videotools

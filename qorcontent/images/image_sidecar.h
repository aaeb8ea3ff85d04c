#pragma once

#include "qorcontent/catalog/png_encoding.h"
#include "qorcontent/images/put_back_names.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace videotools {

// The JSON file ("vovavuva-image", version 1) that travels with an exported
// image: its slot, its geometry in game pixels (the scale of video.bag
// images), the PNG's own size and its mask files.
struct ImageSidecar {
    PutBackTarget target = PutBackTarget::Bag;
    std::int32_t index = -1; // -1: no slot known
    std::string name;
    std::int32_t type = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t headerByte = 0;
    std::int32_t pixelWidth = 0;
    std::int32_t pixelHeight = 0;
    std::string materialMask; // file names beside the PNG; empty for none
    std::string edgeMask;
    // The grey step of the masks: kMaskScale, or kFineMaskScale (the member
    // "maskScale": 16) for an image whose codes go past 8.
    int maskScale = kMaskScale;

    bool operator==(const ImageSidecar&) const = default;
};

// The document's text: keys in byte order, one member a line indented by one
// space, UTF-8 as it is, no newline at the end. Throws the JSON library's
// type error for a name that isn't UTF-8.
std::string imageSidecarText(const ImageSidecar& sidecar);

// The most of a sidecar file (an image's masks and notes, or a pack's
// animations) that is read.
inline constexpr std::uint64_t kMaxSidecarBytes = std::uint64_t{16} << 20;

// Reads a sidecar. The JSON library's parse and type errors pass unchanged
// (a member of the wrong type, a document that isn't an object);
// std::runtime_error "<path>: not an image sidecar" for another "format";
// the file reader's errors. Numbers keep their low 32 bits (fractions cut
// toward zero, true and false as 1 and 0).
ImageSidecar readImageSidecar(const std::filesystem::path& path);

// Writes the sidecar's text in place of any file at path; nothing is
// written when the text can't be made.
void writeImageSidecar(const std::filesystem::path& path, const ImageSidecar& sidecar);

} // namespace videotools

#pragma once

#include "qorcontent/catalog/png_encoding.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace videotools {

// Where a PNG goes back: a slot of the game's video.bag, or the slot of the
// same index in the HD image pack.
enum class PutBackTarget : std::int32_t { Bag = 0, Pack = 1 };

struct PutBackSlot {
    PutBackTarget target = PutBackTarget::Bag;
    std::int32_t index = 0;

    bool operator==(const PutBackSlot&) const = default;
};

// The stem every file of one exported image shares: "{:06}_{}{}" of the
// index, the name made safe for file names ("image" for none) and ".hd" for
// the pack. Callers add ".png", ".mask.png", ".edge.png" or ".json".
std::string putBackStem(std::int32_t index, std::string_view name, PutBackTarget target);

// The file beside path with the same stem (its name less the last
// extension) and the suffix: 000042_x.hd.png and ".json" give 000042_x.hd.json.
std::filesystem::path siblingPath(const std::filesystem::path& path, std::string_view suffix);

// The mask beside a PNG: the file the sidecar names (a plain file name in the
// PNG's folder; any other name counts as none given, so a sidecar can't
// point outside the folder), else the sibling with the default suffix. Empty
// when nothing is there; std::filesystem::filesystem_error when the file
// system can't say.
std::filesystem::path findMaskFile(const std::filesystem::path& png, std::string_view name,
                                   std::string_view defaultSuffix);

// The grey scale an image's masks are written at: kFineMaskScale when some
// code is past 8 (which code * 32 can't hold), else kMaskScale.
int maskScaleFor(std::span<const std::uint8_t> codes);

// A grey mask PNG's codes ((grey + scale / 2) / scale, from the red channel),
// width * height of them. std::runtime_error "<file>: WxH, the image is WxH"
// when its size isn't the expected one; decodePngFile's errors otherwise.
std::vector<std::uint8_t> readMaskPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                                      int scale = kMaskScale);

// Writes RGBA pixels (4 bytes a pixel, rows from the top) as a PNG file;
// errors of the encoder and of the file write propagate.
void writeRgbaPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                  std::span<const std::uint8_t> rgba);

} // namespace videotools

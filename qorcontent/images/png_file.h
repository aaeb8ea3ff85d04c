#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace videotools {

// A picture as 8-bit RGBA: width * height * 4 bytes, rows from the top, no
// padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The largest side a PNG may claim: the HD pack takes nothing larger.
inline constexpr int kMaxPngSide = 16384;

namespace content {

// Reads a PNG of any colour type and depth as 8-bit RGBA (grey and palette
// expanded, opaque where the file has no alpha, 16-bit samples cut to their
// high byte). Every failure is one std::runtime_error "<path>: <reason>":
// the file reader's "cannot open ..." or "cannot read ...", or "PNG decode
// failed: " with the decoder's reason ("unknown image type" for data that is
// not a PNG, "image too large (WxH)" for a side above kMaxPngSide, refused
// before anything is decoded). No partial image comes back.
RgbaImage decodePngFile(const std::filesystem::path& path);

} // namespace content
} // namespace videotools

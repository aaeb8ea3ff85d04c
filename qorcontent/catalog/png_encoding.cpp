#include "qorcontent/catalog/png_encoding.h"

#include "qorcontent/catalog/export_file.h"

#include <stb_image_write.h>

#include <algorithm>
#include <stdexcept>

namespace videotools {

std::vector<std::uint8_t> encodePng(std::int32_t width, std::int32_t height, int channels, const std::uint8_t* pixels,
                                    std::size_t size) {
    if (channels < 1 || channels > 4)
        throw std::invalid_argument("encodePng: channels must be 1 to 4");
    if (width < 1 || height < 1 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(channels) !=
            size)
        throw std::invalid_argument("encodePng: pixel buffer doesn't match the size");
    std::vector<std::uint8_t> png;
    const auto append = [](void* context, void* data, int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + length);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, channels, pixels, width * channels) || png.empty())
        throw std::runtime_error("encodePng: stb_image_write failed");
    return png;
}

std::uint8_t maskGrey(std::uint8_t code, int scale) {
    return static_cast<std::uint8_t>(std::min(static_cast<int>(code) * scale, 255));
}

void writeMaskPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                  const std::vector<std::uint8_t>& codes, int scale) {
    if (scale < 1 || scale > 255)
        throw std::invalid_argument("writeMaskPng: mask scale must be 1 to 255");
    std::vector<std::uint8_t> grey(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i)
        grey[i] = maskGrey(codes[i], scale);
    const auto png = encodePng(width, height, 1, grey.data(), grey.size());
    writeExportFile(path, png.data(), png.size());
}

} // namespace videotools

#include "qorcontent/images/put_back_names.h"

#include "qorcontent/catalog/export_file.h"
#include "qorcontent/catalog/export_names.h"
#include "qorcontent/images/png_file.h"

#include "qor/core/files.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace videotools {

std::string putBackStem(std::int32_t index, std::string_view name, PutBackTarget target) {
    return fmt::format("{:06}_{}{}", index, safeFileName(name.empty() ? std::string_view("image") : name),
                       target == PutBackTarget::Pack ? ".hd" : "");
}

std::filesystem::path siblingPath(const std::filesystem::path& path, std::string_view suffix) {
    std::string name = path.stem().string();
    name += suffix;
    return path.parent_path() / name;
}

std::filesystem::path findMaskFile(const std::filesystem::path& png, std::string_view name,
                                   std::string_view defaultSuffix) {
    const std::filesystem::path candidate =
        qor::isPlainFileName(name) ? png.parent_path() / name : siblingPath(png, defaultSuffix);
    return std::filesystem::exists(candidate) ? candidate : std::filesystem::path();
}

int maskScaleFor(std::span<const std::uint8_t> codes) {
    return std::any_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c > 8; }) ? kFineMaskScale : kMaskScale;
}

std::vector<std::uint8_t> readMaskPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                                      int scale) {
    if (scale < 1)
        throw std::invalid_argument("readMaskPng: mask scale must be 1 or more");
    const RgbaImage png = content::decodePngFile(path);
    if (png.width != width || png.height != height)
        throw std::runtime_error(fmt::format("{}: {}x{}, the image is {}x{}", path.filename().string(), png.width,
                                             png.height, width, height));
    std::vector<std::uint8_t> codes(png.pixels.size() / 4);
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<std::uint8_t>((png.pixels[i * 4] + scale / 2) / scale);
    return codes;
}

void writeRgbaPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                  std::span<const std::uint8_t> rgba) {
    const auto png = encodePng(width, height, 4, rgba.data(), rgba.size());
    writeExportFile(path, png.data(), png.size());
}

} // namespace videotools

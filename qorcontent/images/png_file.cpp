#include "qorcontent/images/png_file.h"

#include "qor/core/files.h"

#include <fmt/format.h>
#include <stb_image.h>

#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace videotools::content {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Deflate packs at best about 1032 bytes into one; the decoder needs at least
// one bit a pixel. A file too small for the pixels it claims can't decode, and
// refusing it here spares the decoder's buffers for those pixels.
constexpr std::uint64_t kBestDeflateRatio = 1100;

[[noreturn]] void decodeFailed(const std::string& reason) {
    throw std::runtime_error("PNG decode failed: " + reason);
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

RgbaImage decode(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < sizeof kPngSignature || std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0)
        decodeFailed("unknown image type");
    // The sides are taken from the header chunk here, not from the decoder,
    // which refuses sides whose pixels it couldn't hold with a reason that
    // names no size.
    constexpr std::size_t kHeaderEnd = sizeof kPngSignature + 16;
    if (bytes.size() >= kHeaderEnd && std::memcmp(bytes.data() + sizeof kPngSignature + 4, "IHDR", 4) == 0) {
        const std::uint32_t width = bigEndian32(bytes.data() + sizeof kPngSignature + 8);
        const std::uint32_t height = bigEndian32(bytes.data() + sizeof kPngSignature + 12);
        if (width > static_cast<std::uint32_t>(kMaxPngSide) || height > static_cast<std::uint32_t>(kMaxPngSide))
            decodeFailed(fmt::format("image too large ({}x{})", width, height));
        const std::uint64_t leastBytes =
            (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) + 7) / 8;
        if (static_cast<std::uint64_t>(bytes.size()) * kBestDeflateRatio < leastBytes)
            decodeFailed("not enough pixels");
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        decodeFailed(reason ? reason : "unknown error");
    }
    RgbaImage image;
    image.width = width;
    image.height = height;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    image.pixels.assign(pixels.get(), pixels.get() + size);
    return image;
}

} // namespace

RgbaImage decodePngFile(const std::filesystem::path& path) {
    try {
        // The decoder counts bytes in an int.
        return decode(qor::readFile(path, INT_MAX - 1));
    } catch (const std::exception& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

} // namespace videotools::content

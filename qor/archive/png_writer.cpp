#include "qor/archive/png_writer.h"

#include "qor/core/crc32.h"

#include <algorithm>
#include <stdexcept>

namespace qor {
namespace {

void putU32BE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The standard Adler-32, fed a run of bytes at a time.
struct Adler32 {
    std::uint32_t a = 1, b = 0;
    void update(const std::uint8_t* data, std::size_t n) {
        constexpr std::uint32_t mod = 65521;
        while (n > 0) {
            // 5552 bytes is the longest run whose sums cannot overflow 32 bits.
            std::size_t run = std::min<std::size_t>(n, 5552);
            n -= run;
            while (run-- > 0) {
                a += *data++;
                b += a;
            }
            a %= mod;
            b %= mod;
        }
    }
    std::uint32_t value() const { return (b << 16) | a; }
};

constexpr std::size_t maxStoredBlock = 65535;
// A PNG chunk's length must stay below 2^31.
constexpr std::uint64_t maxChunkLength = 0x7FFFFFFF;

} // namespace

void appendPngChunk(std::vector<std::uint8_t>& output, std::string_view type, std::span<const std::uint8_t> data) {
    if (type.size() != 4)
        throw std::invalid_argument("png: a chunk type has 4 characters");
    if (data.size() > maxChunkLength)
        throw std::invalid_argument("png: chunk too large");
    putU32BE(output, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = output.size();
    output.insert(output.end(), type.begin(), type.end());
    output.insert(output.end(), data.begin(), data.end());
    putU32BE(output, crc32(output.data() + typeAt, 4 + data.size()));
}

std::vector<std::uint8_t> encodePng(std::int32_t width, std::int32_t height, const std::uint8_t* pixels) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("png: the image size must be positive");
    const std::uint64_t rowBytes = std::uint64_t(width) * 4;
    const std::uint64_t rawSize = (rowBytes + 1) * std::uint64_t(height);
    const std::uint64_t blocks = std::max<std::uint64_t>(1, (rawSize + maxStoredBlock - 1) / maxStoredBlock);
    const std::uint64_t zlibSize = 2 + blocks * 5 + rawSize + 4;
    if (zlibSize > maxChunkLength)
        throw std::invalid_argument("png: the image is too large for one file");

    // The zlib stream is built straight from the pixels: the filtered rows
    // (a 0 filter byte, then the row) are cut into stored blocks as they come.
    std::vector<std::uint8_t> zlib;
    zlib.reserve(zlibSize);
    zlib.push_back(0x78);
    zlib.push_back(0x01);
    Adler32 adler;
    std::uint64_t left = rawSize; // raw bytes not yet in a block
    std::size_t blockLeft = 0;    // room left in the open block
    auto feed = [&](const std::uint8_t* data, std::size_t n) {
        while (n > 0) {
            if (blockLeft == 0) {
                const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, maxStoredBlock));
                zlib.push_back(left == size ? 0x01 : 0x00);
                zlib.push_back(static_cast<std::uint8_t>(size));
                zlib.push_back(static_cast<std::uint8_t>(size >> 8));
                zlib.push_back(static_cast<std::uint8_t>(~size));
                zlib.push_back(static_cast<std::uint8_t>(~size >> 8));
                blockLeft = size;
                left -= size;
            }
            const std::size_t take = std::min(n, blockLeft);
            zlib.insert(zlib.end(), data, data + take);
            adler.update(data, take);
            data += take;
            n -= take;
            blockLeft -= take;
        }
    };
    static constexpr std::uint8_t noFilter = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        feed(&noFilter, 1);
        feed(pixels + rowBytes * std::uint64_t(y), static_cast<std::size_t>(rowBytes));
    }
    putU32BE(zlib, adler.value());

    std::vector<std::uint8_t> out;
    out.reserve(zlib.size() + 57);
    static constexpr std::uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    out.insert(out.end(), std::begin(signature), std::end(signature));
    std::vector<std::uint8_t> header;
    putU32BE(header, static_cast<std::uint32_t>(width));
    putU32BE(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    appendPngChunk(out, "IHDR", header);
    appendPngChunk(out, "IDAT", zlib);
    appendPngChunk(out, "IEND", {});
    return out;
}

} // namespace qor

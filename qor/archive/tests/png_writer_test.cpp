#include "qor/archive/png_writer.h"

#include "qor/core/crc32.h"
#include "qor/core/endian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace qor {
namespace {

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return loadBe32(&b.at(at + 3) - 3);
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits a PNG file into its chunks, checking the signature, every length and
// every CRC on the way.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& png) {
    static const std::uint8_t signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<Chunk> chunks;
    if (png.size() < 8 || !std::equal(std::begin(signature), std::end(signature), png.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    std::size_t at = 8;
    while (at < png.size()) {
        if (png.size() - at < 12) {
            ADD_FAILURE() << "chunk frame cut short at " << at;
            break;
        }
        const std::uint32_t length = be32(png, at);
        if (png.size() - at - 12 < length) {
            ADD_FAILURE() << "chunk data cut short at " << at;
            break;
        }
        Chunk c;
        c.type.assign(png.begin() + at + 4, png.begin() + at + 8);
        c.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        EXPECT_EQ(be32(png, at + 8 + length), crc32(png.data() + at + 4, 4 + length)) << c.type;
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::uint8_t> testPixels(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    std::uint32_t x = 12345;
    for (auto& p : pixels) {
        x = x * 1103515245u + 12345u;
        p = static_cast<std::uint8_t>(x >> 16);
    }
    return pixels;
}

TEST(PngWriter, OnePixelImageHasTheExactLayout) {
    const std::uint8_t pixel[] = {0x12, 0x34, 0x56, 0x78};
    const auto png = encodePng(1, 1, pixel);
    const auto chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    // zlib header, one final stored block of 5 bytes, the filter byte, the
    // pixel, and the Adler-32 of those 5 bytes.
    EXPECT_EQ(chunks[1].data, (std::vector<std::uint8_t>{0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0x00, 0x12, 0x34,
                                                         0x56, 0x78, 0x02, 0x0D, 0x01, 0x15}));
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    EXPECT_EQ(png.size(), 63u + 5 + 5);
}

// Walks the stored blocks of a zlib stream: their sizes and final flags.
std::vector<std::pair<std::size_t, bool>> storedBlocks(const std::vector<std::uint8_t>& z) {
    std::vector<std::pair<std::size_t, bool>> blocks;
    std::size_t at = 2;
    while (at + 5 <= z.size() - 4) {
        const std::size_t n = z[at + 1] | z[at + 2] << 8;
        const std::size_t complement = z[at + 3] | z[at + 4] << 8;
        EXPECT_EQ(n ^ 0xFFFF, complement);
        const bool final = z[at] == 1;
        blocks.push_back({n, final});
        at += 5 + n;
        if (final)
            break;
    }
    EXPECT_EQ(at, z.size() - 4) << "stray bytes after the last block";
    return blocks;
}

TEST(PngWriter, RawDataIsCutIntoBlocksOfAtMost65535Bytes) {
    // 64 pixels a row: 257 raw bytes a row, so 255 rows are exactly 65535.
    const auto exact = testPixels(64, 255);
    auto chunks = chunksOf(encodePng(64, 255, exact.data()));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(storedBlocks(chunks[1].data), (std::vector<std::pair<std::size_t, bool>>{{65535, true}}));

    const auto more = testPixels(64, 256);
    chunks = chunksOf(encodePng(64, 256, more.data()));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(storedBlocks(chunks[1].data), (std::vector<std::pair<std::size_t, bool>>{{65535, false}, {257, true}}));
}

TEST(PngWriter, StandardDecoderReadsTheSamePixels) {
    const struct { int width, height; } sizes[] = {{1, 1}, {7, 5}, {64, 256}, {300, 700}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const auto pixels = testPixels(s.width, s.height);
        const auto png = encodePng(s.width, s.height, pixels.data());
        chunksOf(png);
        int w = 0, h = 0, channels = 0;
        stbi_uc* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        EXPECT_EQ(w, s.width);
        EXPECT_EQ(h, s.height);
        EXPECT_EQ(channels, 4);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), decoded));
        stbi_image_free(decoded);
    }
}

TEST(PngWriter, RefusesSizesItCannotEncode) {
    const std::uint8_t pixel[4] = {};
    EXPECT_THROW(encodePng(0, 1, pixel), std::invalid_argument);
    EXPECT_THROW(encodePng(1, -1, pixel), std::invalid_argument);
    // More than a PNG chunk can hold; refused before any pixel is read.
    EXPECT_THROW(encodePng(30000, 30000, pixel), std::invalid_argument);
}

} // namespace
} // namespace qor

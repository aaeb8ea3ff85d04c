#include "qorcontent/images/png_file.h"

#include "qorcontent/images/put_back_names.h"
#include "qorcontent/images/tests/png_bytes.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using putback_test::Bytes;
using putback_test::pngFile;
using putback_test::unfiltered;
using qor::testdata::TempFolder;
using videotools::RgbaImage;
using videotools::content::decodePngFile;

std::string failureOf(const fs::path& path) {
    try {
        decodePngFile(path);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(decoded)";
}

TEST(DecodePngFile, FailuresNameTheFileAndTheReason) {
    TempFolder dir;
    const fs::path jpeg = dir.write("photo.png", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1});
    const fs::path empty = dir.write("empty.png", Bytes{});
    Bytes cut = putback_test::greyPng(4, 4, Bytes(16, 100));
    cut.resize(cut.size() - 30); // the pixels' chunk cut short
    const fs::path truncated = dir.write("cut.png", cut);
    // Sides past the pack's limit are refused from the header alone; so is a
    // file far too small for the pixels its header claims.
    const fs::path wide = dir.write("wide.png", pngFile(16385, 1, 8, 0, Bytes(16386, 0)));
    const fs::path tall = dir.write("tall.png", pngFile(1, 20000, 8, 0, Bytes(2, 0)));
    // Sides whose pixels the decoder itself couldn't hold, at every channel count.
    const fs::path huge = dir.write("huge.png", pngFile(20000, 20000, 8, 6, Bytes(2, 0)));
    const fs::path hugeRgb = dir.write("huge-rgb.png", pngFile(20000, 20000, 16, 2, Bytes(2, 0)));
    const fs::path widest = dir.write("widest.png", pngFile(0x7FFFFFFF, 1, 8, 0, Bytes(2, 0)));
    const fs::path claims = dir.write("claims.png", pngFile(16384, 16384, 16, 6, Bytes(8, 0)));

    const std::pair<fs::path, std::string> cases[] = {
        {dir / "missing.png", "cannot open " + (dir / "missing.png").string()},
        {jpeg, "PNG decode failed: unknown image type"},
        {empty, "PNG decode failed: unknown image type"},
        {wide, "PNG decode failed: image too large (16385x1)"},
        {tall, "PNG decode failed: image too large (1x20000)"},
        {huge, "PNG decode failed: image too large (20000x20000)"},
        {hugeRgb, "PNG decode failed: image too large (20000x20000)"},
        {widest, "PNG decode failed: image too large (2147483647x1)"},
        {claims, "PNG decode failed: not enough pixels"},
        {truncated, "PNG decode failed: "},
    };
    for (const auto& [path, reason] : cases) {
        const std::string text = failureOf(path);
        EXPECT_EQ(text.rfind(path.string() + ": " + reason, 0), 0u) << text;
    }
}

TEST(DecodePngFile, EveryColourTypeAndDepthComesOutAsRgba) {
    TempFolder dir;
    struct Case {
        const char* what;
        Bytes png;
        Bytes rgba; // of the first pixel
        std::size_t size;
    };
    const Case cases[] = {
        // 16-bit grey: the high byte, opaque.
        {"grey16", pngFile(2, 1, 16, 0, unfiltered({0xAB, 0xCD, 0x12, 0x34}, 4)), {0xAB, 0xAB, 0xAB, 255}, 8},
        {"grey alpha", pngFile(1, 1, 8, 4, unfiltered({80, 7}, 2)), {80, 80, 80, 7}, 4},
        {"palette", pngFile(1, 1, 8, 3, unfiltered({1}, 1), {0, 0, 0, 10, 20, 30}), {10, 20, 30, 255}, 4},
        {"rgb", pngFile(1, 1, 8, 2, unfiltered({1, 2, 3}, 3)), {1, 2, 3, 255}, 4},
        {"rgba16", pngFile(1, 1, 16, 6, unfiltered({9, 0, 8, 0, 7, 0, 6, 0}, 8)), {9, 8, 7, 6}, 4},
        {"grey 1-bit", pngFile(8, 1, 1, 0, unfiltered({0x80}, 1)), {255, 255, 255, 255}, 32},
    };
    for (const Case& c : cases) {
        const fs::path path = dir.write(std::string(c.what) + ".png", c.png);
        const RgbaImage image = decodePngFile(path);
        ASSERT_EQ(image.pixels.size(), c.size) << c.what;
        EXPECT_EQ(Bytes(image.pixels.begin(), image.pixels.begin() + 4), c.rgba) << c.what;
    }
    // The largest side taken: 16384 wide.
    const fs::path widest = dir.write("widest.png", pngFile(16384, 1, 8, 0, unfiltered(Bytes(16384, 5), 16384)));
    const RgbaImage image = decodePngFile(widest);
    EXPECT_EQ(image.width, 16384);
    EXPECT_EQ(image.height, 1);
}

TEST(DecodePngFile, WhatTheWriterWritesReadsBackAsItWas) {
    TempFolder dir;
    Bytes rgba;
    for (int i = 0; i < 3 * 2; ++i)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 40), 7, static_cast<std::uint8_t>(255 - i), 128});
    videotools::writeRgbaPng(dir / "x.png", 3, 2, rgba);
    const RgbaImage image = decodePngFile(dir / "x.png");
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, rgba);
}

} // namespace

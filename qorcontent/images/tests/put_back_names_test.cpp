#include "qorcontent/images/put_back_names.h"

#include "qorcontent/catalog/png_encoding.h"
#include "qorcontent/images/png_file.h"
#include "qorcontent/images/tests/png_bytes.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using putback_test::Bytes;
using qor::testdata::TempFolder;
using videotools::PutBackTarget;

TEST(PutBackNames, Stems) {
    const struct {
        std::int32_t index;
        const char* name;
        PutBackTarget target;
        const char* stem;
    } cases[] = {
        {42, "", PutBackTarget::Pack, "000042_image.hd"},
        {12, "knight", PutBackTarget::Bag, "000012_knight"},
        {10, "img10.pcx", PutBackTarget::Bag, "000010_img10.pcx"},
        {1234567, "x", PutBackTarget::Bag, "1234567_x"}, // seven digits stay seven
        {3, "a/b:c", PutBackTarget::Pack, "000003_a_b_c.hd"},
        {4, "..", PutBackTarget::Bag, "000004_._"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videotools::putBackStem(c.index, c.name, c.target), c.stem) << c.name;
}

TEST(PutBackNames, Siblings) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/d/000042_x.png", ".mask.png", "/d/000042_x.mask.png"},
        {"/d/000042_x.hd.png", ".json", "/d/000042_x.hd.json"},
        {"rel/x.PNG", ".edge.png", "rel/x.edge.png"},
        {"x", ".json", "x.json"},
    };
    for (const auto& [path, suffix, sibling] : cases)
        EXPECT_EQ(videotools::siblingPath(path, suffix), fs::path(sibling)) << path;
}

TEST(PutBackNames, MaskFilesBesideThePng) {
    TempFolder dir;
    const fs::path png = dir.write("art/x.png", std::string("png"));
    dir.write("art/m.png", std::string("m"));
    dir.write("art/x.mask.png", std::string("default"));
    dir.write("secret.png", std::string("outside"));
    const struct {
        const char* given;
        fs::path found;
    } cases[] = {
        {"m.png", dir / "art/m.png"},              // the sidecar's name, not the sibling
        {"", dir / "art/x.mask.png"},              // no name: the sibling
        {"gone.png", {}},                          // named and missing: none, though the sibling exists
        {"../secret.png", dir / "art/x.mask.png"}, // not a plain name: as if none were given
        {"/etc/passwd", dir / "art/x.mask.png"},
        {"sub/m.png", dir / "art/x.mask.png"},
        {"..", dir / "art/x.mask.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videotools::findMaskFile(png, c.given, ".mask.png"), c.found) << c.given;
    EXPECT_EQ(videotools::findMaskFile(png, "", ".edge.png"), fs::path());
}

TEST(PutBackNames, MaskGreysReadBackAsCodes) {
    TempFolder dir;
    // What an editor may save: greys between the steps round to the nearest.
    const fs::path mask = dir.write("m.png", putback_test::greyPng(6, 1, {0, 40, 32, 224, 250, 255}));
    EXPECT_EQ(videotools::readMaskPng(mask, 6, 1), (Bytes{0, 1, 1, 7, 8, 8}));
    EXPECT_EQ(videotools::readMaskPng(mask, 6, 1, videotools::kFineMaskScale), (Bytes{0, 3, 2, 14, 16, 16}));

    // Every code the scale holds survives a write and a read.
    const struct {
        int scale;
        std::uint8_t top;
    } scales[] = {{videotools::kMaskScale, 8}, {videotools::kFineMaskScale, 16}};
    for (const auto& [scale, top] : scales) {
        Bytes codes;
        for (std::uint8_t c = 0; c <= top; ++c)
            codes.push_back(c);
        videotools::writeMaskPng(dir / "w.png", static_cast<std::int32_t>(codes.size()), 1, codes, scale);
        EXPECT_EQ(videotools::readMaskPng(dir / "w.png", static_cast<std::int32_t>(codes.size()), 1, scale), codes)
            << scale;
    }
    // Past 8 the coarse step can't tell the codes apart: why such images
    // get the fine one.
    videotools::writeMaskPng(dir / "w.png", 2, 1, {9, 10});
    EXPECT_EQ(videotools::readMaskPng(dir / "w.png", 2, 1), (Bytes{8, 8}));
    EXPECT_EQ(videotools::maskScaleFor(Bytes{0, 8, 1}), videotools::kMaskScale);
    EXPECT_EQ(videotools::maskScaleFor(Bytes{0, 9}), videotools::kFineMaskScale);
    EXPECT_EQ(videotools::maskScaleFor(Bytes{}), videotools::kMaskScale);
}

TEST(PutBackNames, AMaskOfTheWrongSizeIsRefusedByName) {
    TempFolder dir;
    const fs::path mask = dir.write("sub/m.png", putback_test::greyPng(3, 2, Bytes(6, 0)));
    try {
        videotools::readMaskPng(mask, 4, 2);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "m.png: 3x2, the image is 4x2");
    }
    EXPECT_THROW(videotools::readMaskPng(dir / "none.png", 1, 1), std::runtime_error);
}

} // namespace

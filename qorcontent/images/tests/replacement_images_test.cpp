#include "qorcontent/images/replacement_images.h"

#include "qorcontent/images/put_back_names.h"
#include "qorcontent/images/tests/png_bytes.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using putback_test::Bytes;
using qor::testdata::TempFolder;
using videotools::PutFile;
using Notes = std::vector<std::string>;

Bytes rgbaOf(int width, int height, std::uint8_t alpha = 255) {
    Bytes rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i), 50, 60, alpha});
    return rgba;
}

// A PNG of the size in the folder, with its sidecar when one is given.
PutFile pngFile(const TempFolder& dir, int width, int height, Bytes rgba = {},
                std::optional<videotools::ImageSidecar> sidecar = std::nullopt) {
    if (rgba.empty())
        rgba = rgbaOf(width, height);
    PutFile file;
    file.png = dir / "p.png";
    videotools::writeRgbaPng(file.png, width, height, rgba);
    file.sidecar = std::move(sidecar);
    return file;
}

qor::video::DecodedImage slotImage(std::uint8_t type, int width, int height) {
    qor::video::DecodedImage image;
    image.type = type;
    image.width = width;
    image.height = height;
    image.offsetX = 11;
    image.offsetY = 12;
    image.headerByte = 3;
    image.pixels = rgbaOf(width, height);
    return image;
}

videotools::ImageSidecar sidecarAt(int offsetX, int offsetY) {
    videotools::ImageSidecar s;
    s.offsetX = offsetX;
    s.offsetY = offsetY;
    return s;
}

TEST(BagReplacement, TypeAndHeaderFromTheSlotOffsetsFromTheSidecar) {
    TempFolder dir;
    Notes notes;
    auto out = videotools::bagReplacement(pngFile(dir, 3, 2, {}, sidecarAt(5, 7)), slotImage(4, 9, 9), notes);
    EXPECT_EQ(std::tie(out.type, out.headerByte, out.width, out.height, out.offsetX, out.offsetY),
              std::make_tuple(std::uint8_t{4}, std::uint8_t{3}, 3, 2, 5, 7));
    EXPECT_EQ(out.pixels, rgbaOf(3, 2));
    out = videotools::bagReplacement(pngFile(dir, 3, 2), slotImage(4, 9, 9), notes);
    EXPECT_EQ(std::tie(out.offsetX, out.offsetY), std::make_tuple(11, 12));
    // Tiles never move.
    for (std::uint8_t tile : {0, 1}) {
        out = videotools::bagReplacement(pngFile(dir, 46, 46, {}, sidecarAt(5, 7)), slotImage(tile, 46, 46), notes);
        EXPECT_EQ(std::tie(out.offsetX, out.offsetY), std::make_tuple(0, 0)) << int(tile);
    }
    EXPECT_TRUE(notes.empty());
}

TEST(BagReplacement, MasksFromBesideThePngOrKeptWithANote) {
    TempFolder dir;
    const Bytes codes = {1, 2, 0, 10, 0, 16};
    auto withMask = [&](std::uint8_t type) {
        auto slot = slotImage(type, 3, 2);
        if (type == 1)
            slot.edgeMask = {0, 1, 2, 1, 0, 1};
        else
            slot.materials = codes;
        return slot;
    };
    const struct {
        const char* what;
        std::uint8_t type;
        int width;
        bool slotMask;
        bool maskFile;
        bool edgeFile;
        Notes notes;
        bool keptMaterials;
        bool keptEdge;
    } cases[] = {
        {"sprite, same size",
         3,
         3,
         true,
         false,
         false,
         {"no material mask beside the PNG: kept the slot's"},
         true,
         false},
        {"sprite, new size",
         3,
         4,
         true,
         false,
         false,
         {"the slot's image has material-shaded pixels, but the PNG has a new size and no mask: none kept"},
         false,
         false},
        {"sprite without material, same size", 3, 3, false, false, false, {}, false, false},
        {"sprite without material, new size", 6, 4, false, false, false, {}, false, false},
        {"full image with a mask file",
         2,
         3,
         false,
         true,
         false,
         {"material mask ignored: type 2 has no material pixels"},
         false,
         false},
        {"sprite with an edge mask file",
         5,
         3,
         true,
         false,
         true,
         {"edge mask ignored: only tile edges (type 1) have one", "no material mask beside the PNG: kept the slot's"},
         true,
         false},
        {"tile edge, same size",
         1,
         3,
         true,
         false,
         false,
         {"no edge mask beside the PNG: kept the slot's"},
         false,
         true},
        {"tile edge, new size", 1, 4, true, false, false, {}, false, false},
    };
    for (const auto& c : cases) {
        PutFile file = pngFile(dir, c.width, 2);
        if (c.maskFile) {
            file.materialMask = dir / "m.png";
            videotools::writeMaskPng(file.materialMask, c.width, 2, Bytes(static_cast<std::size_t>(c.width) * 2, 1));
        }
        if (c.edgeFile) {
            file.edgeMask = dir / "e.png";
            videotools::writeMaskPng(file.edgeMask, c.width, 2, Bytes(static_cast<std::size_t>(c.width) * 2, 1));
        }
        Notes notes;
        const auto slot = c.slotMask ? withMask(c.type) : slotImage(c.type, 3, 2);
        const auto out = videotools::bagReplacement(file, slot, notes);
        EXPECT_EQ(notes, c.notes) << c.what;
        EXPECT_EQ(out.materials, c.keptMaterials ? slot.materials : Bytes{}) << c.what;
        EXPECT_EQ(out.edgeMask, c.keptEdge ? slot.edgeMask : Bytes{}) << c.what;
    }
}

TEST(BagReplacement, MaskFilesAreReadAtTheSidecarsScale) {
    TempFolder dir;
    const Bytes codes = {1, 9, 16, 0, 8, 10};
    videotools::ImageSidecar fine;
    fine.maskScale = videotools::kFineMaskScale;
    PutFile file = pngFile(dir, 3, 2, {}, fine);
    file.materialMask = dir / "m.png";
    videotools::writeMaskPng(file.materialMask, 3, 2, codes, videotools::kFineMaskScale);
    Notes notes;
    EXPECT_EQ(videotools::bagReplacement(file, slotImage(3, 3, 2), notes).materials, codes);
    // A mask of another size fails the PNG.
    videotools::writeMaskPng(file.materialMask, 2, 2, Bytes(4, 1));
    EXPECT_THROW(videotools::bagReplacement(file, slotImage(3, 3, 2), notes), std::runtime_error);
    file.edgeMask = dir / "m.png";
    EXPECT_THROW(videotools::bagReplacement(file, slotImage(1, 3, 2), notes), std::runtime_error);
    EXPECT_TRUE(notes.empty());
}

TEST(BagReplacement, PartialAlphaIsNotedForOnOffTypes) {
    TempFolder dir;
    Bytes rgba = rgbaOf(4, 4);
    for (int i = 0; i < 10; ++i)
        rgba[static_cast<std::size_t>(i) * 4 + 3] = 100;
    rgba[15 * 4 + 3] = 0;
    const PutFile file = pngFile(dir, 4, 4, rgba);
    for (std::uint8_t type : {2, 7, 8}) {
        Notes notes;
        videotools::bagReplacement(file, slotImage(type, 4, 4), notes);
        EXPECT_EQ(notes, Notes{"10 pixels with partial alpha: type " + std::to_string(type) +
                               " has only on/off (cut at 128)"});
    }
    Notes notes;
    videotools::bagReplacement(file, slotImage(5, 4, 4), notes); // RGBA4444 keeps alpha
    EXPECT_TRUE(notes.empty());
}

TEST(HdReplacement, ScaleNotesAgainstTheDrawSize) {
    TempFolder dir;
    const std::string notLarger = "not larger than the original: QoR Core draws an HD image only when it's bigger";
    const struct {
        int width, height;
        Notes notes;
    } cases[] = {
        {64, 48, {"the PNG is 64x48, not in proportion to the image's 32x32: it will be stretched"}},
        {48, 48, {"1.5x the original size: not a whole scale"}},
        {32, 32, {notLarger}},
        {64, 64, {}},
        {64, 65, {"2x the original size: not a whole scale"}}, // within 2 %: in proportion, sy not whole
        {16, 16, {"0.5x the original size: not a whole scale", notLarger}},
    };
    for (const auto& c : cases) {
        Notes notes;
        const auto out =
            videotools::hdReplacement(pngFile(dir, c.width, c.height), slotImage(2, 32, 32), "n", std::nullopt, notes);
        EXPECT_EQ(notes, c.notes) << c.width << "x" << c.height;
        EXPECT_EQ(std::tie(out.width, out.height, out.sourceWidth, out.sourceHeight),
                  std::make_tuple(c.width, c.height, 32, 32));
    }
}

TEST(HdReplacement, DrawSizeFromTheLastSourceThatHasOne) {
    TempFolder dir;
    qor::video::PackImage current;
    current.sourceWidth = 20;
    current.sourceHeight = 10;
    current.offsetX = -1;
    current.offsetY = -2;
    videotools::ImageSidecar sized;
    sized.width = 16;
    sized.height = 8;
    sized.offsetX = 4;
    sized.offsetY = 5;
    videotools::ImageSidecar sizeless = sized;
    sizeless.height = 0;
    const auto bag = slotImage(3, 32, 16);
    Notes notes;
    auto out = videotools::hdReplacement(pngFile(dir, 64, 32), bag, "n", std::nullopt, notes);
    EXPECT_EQ(std::tie(out.sourceWidth, out.sourceHeight, out.offsetX, out.offsetY), std::make_tuple(32, 16, 11, 12));
    out = videotools::hdReplacement(pngFile(dir, 64, 32), bag, "n", current, notes);
    EXPECT_EQ(std::tie(out.sourceWidth, out.sourceHeight, out.offsetX, out.offsetY), std::make_tuple(20, 10, -1, -2));
    out = videotools::hdReplacement(pngFile(dir, 64, 32, {}, sizeless), bag, "n", current, notes);
    EXPECT_EQ(std::tie(out.sourceWidth, out.offsetX), std::make_tuple(20, -1));
    out = videotools::hdReplacement(pngFile(dir, 64, 32, {}, sized), bag, "n", current, notes);
    EXPECT_EQ(std::tie(out.sourceWidth, out.sourceHeight, out.offsetX, out.offsetY), std::make_tuple(16, 8, 4, 5));
    EXPECT_EQ(std::tie(out.name, out.type, out.headerByte),
              std::make_tuple(std::string("n"), std::uint8_t{3}, std::uint8_t{3}));
    // No draw size anywhere: the PNG's, so never larger.
    notes.clear();
    qor::video::DecodedImage none;
    out = videotools::hdReplacement(pngFile(dir, 64, 32), none, "n", std::nullopt, notes);
    EXPECT_EQ(std::tie(out.sourceWidth, out.sourceHeight), std::make_tuple(64, 32));
    EXPECT_EQ(notes, Notes{"not larger than the original: QoR Core draws an HD image only when it's bigger"});
}

TEST(HdReplacement, MaterialMaskEnlargedClearedUnderClearPixelsAndDroppedWhenEmpty) {
    TempFolder dir;
    auto bag = slotImage(3, 2, 2);
    bag.materials = {1, 2, 3, 4};
    Bytes rgba = rgbaOf(4, 4);
    rgba[0 * 4 + 3] = 0; // pixel (0, 0): clear
    Notes notes;
    auto out = videotools::hdReplacement(pngFile(dir, 4, 4, rgba), bag, "n", std::nullopt, notes);
    EXPECT_EQ(out.materials, (Bytes{0, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    EXPECT_EQ(notes, Notes{"no material mask beside the PNG: the original's enlarged"});
    // All clear: no codes left, no mask.
    out = videotools::hdReplacement(pngFile(dir, 4, 4, rgbaOf(4, 4, 0)), bag, "n", std::nullopt, notes);
    EXPECT_TRUE(out.materials.empty());
    // A mask file wins, read at the PNG's size.
    PutFile file = pngFile(dir, 4, 4);
    file.materialMask = dir / "m.png";
    videotools::writeMaskPng(file.materialMask, 4, 4, Bytes(16, 5));
    notes.clear();
    out = videotools::hdReplacement(file, bag, "n", std::nullopt, notes);
    EXPECT_EQ(out.materials, Bytes(16, 5));
    EXPECT_TRUE(notes.empty());
    videotools::writeMaskPng(file.materialMask, 2, 2, Bytes(4, 5));
    EXPECT_THROW(videotools::hdReplacement(file, bag, "n", std::nullopt, notes), std::runtime_error);
}

TEST(HdReplacement, TileEdgesSpreadColourIntoClearPixels) {
    TempFolder dir;
    Bytes rgba = {200, 100, 50, 255, 0, 0, 0, 0};
    Notes notes;
    const auto out = videotools::hdReplacement(pngFile(dir, 2, 1, rgba), slotImage(1, 1, 1), "e", std::nullopt, notes);
    EXPECT_EQ(Bytes(out.pixels.begin() + 4, out.pixels.begin() + 7), (Bytes{200, 100, 50}));
    EXPECT_EQ(out.pixels[7], 0); // alpha stays
    const auto sprite =
        videotools::hdReplacement(pngFile(dir, 2, 1, rgba), slotImage(3, 1, 1), "e", std::nullopt, notes);
    EXPECT_EQ(sprite.pixels, rgba);
}

} // namespace

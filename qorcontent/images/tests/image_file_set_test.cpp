#include "qorcontent/images/image_file_set.h"

#include "qorcontent/images/image_sidecar.h"
#include "qorcontent/images/png_file.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using qor::testdata::TempFolder;

qor::video::DecodedImage sprite(int width, int height, std::uint8_t topCode) {
    qor::video::DecodedImage image;
    image.type = 3;
    image.width = width;
    image.height = height;
    image.offsetX = -3;
    image.offsetY = 9;
    image.headerByte = 4;
    for (int i = 0; i < width * height; ++i) {
        const auto grey = static_cast<std::uint8_t>(i * 9);
        image.pixels.insert(image.pixels.end(), {grey, grey, grey, 255});
        image.materials.push_back(static_cast<std::uint8_t>(i % (topCode + 1)));
    }
    return image;
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ExportBagImage, WritesThePictureItsMasksAndItsSidecar) {
    TempFolder dir;
    const auto image = sprite(4, 3, 5);
    const videotools::ExportedImage out = videotools::exportBagImage(image, 12, "knight", dir / "new/folder");
    EXPECT_EQ(out.png, dir / "new/folder/000012_knight.png");
    EXPECT_EQ(out.sidecar, dir / "new/folder/000012_knight.json");
    EXPECT_EQ(out.materialMask, dir / "new/folder/000012_knight.mask.png");
    EXPECT_TRUE(out.edgeMask.empty());
    EXPECT_EQ(filesIn(dir / "new/folder"),
              (std::vector<std::string>{"000012_knight.json", "000012_knight.mask.png", "000012_knight.png"}));
    EXPECT_EQ(videotools::content::decodePngFile(out.png).pixels, image.pixels);
    EXPECT_EQ(videotools::readMaskPng(out.materialMask, 4, 3), image.materials);

    const videotools::ImageSidecar s = videotools::readImageSidecar(out.sidecar);
    EXPECT_EQ(s.target, videotools::PutBackTarget::Bag);
    EXPECT_EQ(s.index, 12);
    EXPECT_EQ(s.name, "knight");
    EXPECT_EQ(s.type, 3);
    EXPECT_EQ(std::tie(s.width, s.height, s.offsetX, s.offsetY, s.headerByte, s.pixelWidth, s.pixelHeight),
              std::make_tuple(4, 3, -3, 9, 4, 4, 3));
    EXPECT_EQ(s.materialMask, "000012_knight.mask.png");
    EXPECT_EQ(s.maskScale, videotools::kMaskScale);
}

TEST(ExportBagImage, CodesPastEightAreWrittenAtTheFineStep) {
    TempFolder dir;
    const auto image = sprite(5, 4, 10); // material codes up to 10: slot 9
    const auto out = videotools::exportBagImage(image, 7, "", dir.path());
    const videotools::ImageSidecar s = videotools::readImageSidecar(out.sidecar);
    EXPECT_EQ(s.maskScale, videotools::kFineMaskScale);
    EXPECT_EQ(videotools::readMaskPng(out.materialMask, 5, 4, s.maskScale), image.materials);
    EXPECT_EQ(out.png.filename(), "000007_image.png");
}

TEST(ExportBagImage, AnEmptyImageLeavesOnlyItsGeometry) {
    TempFolder dir;
    qor::video::DecodedImage empty;
    empty.type = 2;
    empty.offsetX = 5;
    const auto out = videotools::exportBagImage(empty, 3, "void", dir.path());
    EXPECT_TRUE(out.png.empty());
    EXPECT_TRUE(out.materialMask.empty());
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"000003_void.json"}));
    EXPECT_EQ(videotools::readImageSidecar(out.sidecar).offsetX, 5);
}

TEST(ExportBagImage, ANameThatIsNotUtf8FailsBeforeAnythingIsWritten) {
    TempFolder dir;
    EXPECT_THROW(videotools::exportBagImage(sprite(2, 2, 3), 1, std::string("\xc3(", 2), dir / "out"),
                 nlohmann::json::type_error);
    EXPECT_TRUE(filesIn(dir / "out").empty());
}

TEST(ExportPackImage, UsesTheImagesNameAndPixelSize) {
    TempFolder dir;
    qor::video::PackImage hd(sprite(4, 2, 2), "img12.pcx");
    hd.sourceWidth = 2;
    hd.sourceHeight = 1;
    hd.edgeMask.assign(8, 1);
    const auto out = videotools::exportPackImage(hd, 12, dir.path());
    EXPECT_EQ(out.png.filename(), "000012_img12.pcx.hd.png");
    EXPECT_EQ(out.sidecar.filename(), "000012_img12.pcx.hd.json");
    EXPECT_EQ(out.edgeMask.filename(), "000012_img12.pcx.hd.edge.png");
    const videotools::ImageSidecar s = videotools::readImageSidecar(out.sidecar);
    EXPECT_EQ(s.target, videotools::PutBackTarget::Pack);
    EXPECT_EQ(s.name, "img12.pcx");
    EXPECT_EQ(std::tie(s.width, s.height, s.pixelWidth, s.pixelHeight), std::make_tuple(2, 1, 4, 2));
    EXPECT_EQ(videotools::readMaskPng(out.edgeMask, 4, 2), hd.edgeMask);
}

} // namespace

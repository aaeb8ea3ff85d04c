#include "qorcontent/images/put_files.h"

#include "qorcontent/images/image_sidecar.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;
using qor::testdata::TempFolder;
using videotools::PutBackSlot;
using videotools::PutBackTarget;
using videotools::PutFile;

const std::string kSidecar = R"({"format": "vovavuva-image", "index": 9, "target": "pack", "materialMask": )";

TEST(ReadPutFile, FindsTheSidecarAndTheMasksItNames) {
    TempFolder dir;
    const fs::path png = dir.write("knight.png", std::string("png"));
    dir.write("knight.mask.png", std::string("m"));
    dir.write("knight.edge.png", std::string("e"));
    dir.write("knight.json", kSidecar + R"("shared.mask.png"})");
    PutFile file = videotools::readPutFile(png);
    ASSERT_TRUE(file.sidecar);
    EXPECT_EQ(file.sidecar->index, 9);
    EXPECT_TRUE(file.materialMask.empty()); // named and missing: not knight.mask.png
    EXPECT_EQ(file.edgeMask, dir / "knight.edge.png");
    dir.write("shared.mask.png", std::string("s"));
    EXPECT_EQ(videotools::readPutFile(png).materialMask, dir / "shared.mask.png");
    // A name leading out of the folder counts as none.
    dir.write("knight.json", kSidecar + R"("../knight.mask.png"})");
    EXPECT_EQ(videotools::readPutFile(png).materialMask, dir / "knight.mask.png");

    // Without a sidecar: the siblings.
    const fs::path plain = dir.write("hd/000003_x.hd.png", std::string("png"));
    dir.write("hd/000003_x.hd.mask.png", std::string("m"));
    file = videotools::readPutFile(plain);
    EXPECT_FALSE(file.sidecar);
    EXPECT_EQ(file.materialMask, dir / "hd/000003_x.hd.mask.png");
    EXPECT_TRUE(file.edgeMask.empty());
}

TEST(ScanPutFolder, TakesPicturesInPathOrderAndSkipsBrokenSidecarsAlone) {
    TempFolder dir;
    const fs::path root = dir / "put";
    for (const char* name : {"b.png", "a.mask.png", "b.EDGE.PNG", "c.txt", "D.PNG", "sub/e.png", "sub/f.Mask.Png"})
        dir.write(fs::path("put") / name, std::string("x"));
    dir.write("put/sub/e.json", R"({"format": "vovavuva-export"})");
    dir.write("put/g.png", std::string("x"));
    dir.write("put/g.json", std::string("{ not json"));
    dir.write("elsewhere/linked.png", std::string("x"));
    dir.write("elsewhere/deep/h.png", std::string("x"));
    fs::create_symlink(dir / "elsewhere/linked.png", root / "l.png");
    fs::create_symlink(dir / "elsewhere/deep", root / "folderlink"); // not followed
    fs::create_symlink(dir / "gone.png", root / "broken.png");
    fs::create_directory(root / "dir.png");

    const videotools::PutFolder scan = videotools::scanPutFolder(root);
    std::vector<fs::path> found;
    for (const PutFile& f : scan.files)
        found.push_back(f.png);
    EXPECT_EQ(found, (std::vector<fs::path>{root / "D.PNG", root / "b.png", root / "l.png"}));
    ASSERT_EQ(scan.skipped.size(), 2u);
    EXPECT_EQ(scan.skipped[0].rfind((root / "g.png").string() + ": ", 0), 0u) << scan.skipped[0];
    EXPECT_EQ(scan.skipped[1], (root / "sub/e.png").string() + ": " + (root / "sub/e.json").string() +
                                   ": not an image sidecar; skipped");
    EXPECT_THROW(videotools::scanPutFolder(dir / "missing"), fs::filesystem_error);
}

TEST(PutBackSlot, FromTheSidecarElseFromTheFileName) {
    const struct {
        const char* name;
        std::optional<PutBackSlot> slot;
    } cases[] = {
        {"000042_x.png", PutBackSlot{PutBackTarget::Bag, 42}},
        {"000042_x.HD.PNG", PutBackSlot{PutBackTarget::Pack, 42}},
        {"000042_img.pcx.hd.png", PutBackSlot{PutBackTarget::Pack, 42}},
        {"42_x.png", PutBackSlot{PutBackTarget::Bag, 42}},
        {"0_.png", PutBackSlot{PutBackTarget::Bag, 0}},
        {"-0_x.png", PutBackSlot{PutBackTarget::Bag, 0}},
        {"2147483647_x.png", PutBackSlot{PutBackTarget::Bag, 2147483647}},
        {"000042x.png", std::nullopt},
        {"x_000042.png", std::nullopt},
        {"000042", std::nullopt},
        {"-5_x.png", std::nullopt},
        {"-_x.png", std::nullopt},
        {"_x.png", std::nullopt},
        {"4294967296_x.png", std::nullopt},
        {"4294967295_x.png", std::nullopt},
        {"2147483648_x.png", std::nullopt},
        {"99999999999999999999_x.png", std::nullopt},
    };
    for (const auto& c : cases) {
        PutFile file;
        file.png = fs::path("/some/folder") / c.name;
        EXPECT_EQ(videotools::putBackSlot(file), c.slot) << c.name;
    }
    // The sidecar's slot wins; its index -1 leaves the name to decide.
    PutFile file;
    file.png = "/f/000042_x.png";
    file.sidecar = videotools::ImageSidecar{};
    file.sidecar->target = PutBackTarget::Pack;
    EXPECT_EQ(videotools::putBackSlot(file), (PutBackSlot{PutBackTarget::Bag, 42}));
    file.sidecar->index = 7;
    EXPECT_EQ(videotools::putBackSlot(file), (PutBackSlot{PutBackTarget::Pack, 7}));
    file.png = "/f/nothing.png";
    EXPECT_EQ(videotools::putBackSlot(file), (PutBackSlot{PutBackTarget::Pack, 7}));
    file.sidecar->index = -1;
    EXPECT_EQ(videotools::putBackSlot(file), std::nullopt);
}

} // namespace

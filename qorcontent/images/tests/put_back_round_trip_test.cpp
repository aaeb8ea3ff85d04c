// The whole round trip on a copy of the fixture game folder: images
// extracted by index with pending edits, repainted, found again in their
// folder, put back into their slots and saved as a new video.bag and HD pack.
#include "qorcontent/images/edited_bag.h"
#include "qorcontent/images/edited_pack.h"
#include "qorcontent/images/image_extraction.h"
#include "qorcontent/images/image_sidecar.h"
#include "qorcontent/images/index_list.h"
#include "qorcontent/images/pack_encoding.h"
#include "qorcontent/images/pack_save.h"
#include "qorcontent/images/png_file.h"
#include "qorcontent/images/put_back_slots.h"
#include "qorcontent/images/put_files.h"

#include "qor/video/image_pack.h"
#include "qor/video/sprite_decoder.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using qor::testdata::TempFolder;
using videotools::PutBackSlot;
using videotools::PutBackTarget;

class PutBackRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::writeFixtureGame(dir_ / "game");
        files_ = videotools::sourceFilesIn(dir_ / "game");
        bag_ = std::make_unique<videotools::EditedBag>(files_);
        count_ = static_cast<std::uint32_t>(bag_->imageCount());
        pack_ = std::make_unique<videotools::EditedPack>(count_, count_, 0);
    }

    videotools::ExtractRequest request(const std::string& list, const fs::path& folder) const {
        videotools::ExtractRequest r;
        r.files = files_;
        r.bagInserts = bag_->inserts;
        r.packEdits = pack_->edits; // a new pack: nothing on disk
        r.indices = videotools::parseIndexList(list, count_);
        r.bag = r.hd = true;
        r.folder = folder;
        return r;
    }

    void replaceHd(std::uint32_t slot, const qor::video::PackImage& image) {
        pack_->replace(slot, videotools::encodeForPack(image, {false, 0, 3}),
                       std::make_shared<qor::video::PackImage>(image));
    }

    TempFolder dir_;
    videotools::SourceFiles files_;
    std::unique_ptr<videotools::EditedBag> bag_;
    std::unique_ptr<videotools::EditedPack> pack_;
    std::uint32_t count_ = 0;
};

TEST_F(PutBackRoundTrip, ARepaintedImageGoesBackIntoItsSlotAndNothingElseChanges) {
    ASSERT_GT(count_, 12u);
    qor::video::PackImage hd12(bag_->image(12), bag_->bag.entry(12).name);
    replaceHd(12, hd12);
    const fs::path out = dir_ / "extract";
    const videotools::ExtractResult extracted = videotools::extractImages(request("10-12", out), {}, nullptr);
    EXPECT_EQ(extracted.bagImages, 3u);
    EXPECT_EQ(extracted.hdImages, 1u);
    EXPECT_EQ(extracted.failed, 0u);
    for (const char* name :
         {"000010_img10.pcx.png", "000011_img11.pcx.png", "000012_img12.pcx.png", "000010_img10.pcx.json",
          "000011_img11.pcx.json", "000012_img12.pcx.json", "000012_img12.pcx.hd.png", "000012_img12.pcx.hd.json"})
        EXPECT_TRUE(fs::exists(out / name)) << name;
    EXPECT_FALSE(fs::exists(out / "000010_img10.pcx.hd.png"));

    // The artist repaints image 10.
    const fs::path png10 = out / "000010_img10.pcx.png";
    videotools::RgbaImage art = videotools::content::decodePngFile(png10);
    for (std::size_t i = 0; i < art.pixels.size(); i += 4)
        if (art.pixels[i + 3] != 0)
            art.pixels[i] = static_cast<std::uint8_t>(255 - art.pixels[i]);
    videotools::writeRgbaPng(png10, art.width, art.height, art.pixels);

    const videotools::PutFolder scan = videotools::scanPutFolder(out);
    EXPECT_TRUE(scan.skipped.empty());
    ASSERT_EQ(scan.files.size(), 4u);
    const videotools::PutFile& file10 = scan.files[0];
    ASSERT_EQ(file10.png, png10);
    ASSERT_TRUE(file10.sidecar);
    EXPECT_EQ(videotools::putBackSlot(file10), (PutBackSlot{PutBackTarget::Bag, 10}));
    ASSERT_EQ(scan.files[2].png, out / "000012_img12.pcx.hd.png"); // ".hd" sorts before ".png"
    EXPECT_EQ(videotools::putBackSlot(scan.files[2]), (PutBackSlot{PutBackTarget::Pack, 12}));

    std::vector<std::string> notes;
    qor::video::DecodedImage replacement = videotools::putBagImage(file10, 10, *bag_, notes);
    const qor::video::DecodedImage shown = bag_->insert(10, replacement);
    ASSERT_EQ(bag_->inserts.count(10), 1u);
    EXPECT_EQ(shown.pixels, qor::video::decodeSprite(bag_->inserts.at(10), bag_->bag.entry(10).type).pixels);
    EXPECT_NE(shown.pixels, bag_->bag.decode(10).pixels);

    fs::create_directories(dir_ / "saved");
    videotools::saveBag(files_, bag_->inserts, dir_ / "saved/video.bag", {});
    videotools::SourceFiles saved = files_;
    saved.videoBag = dir_ / "saved/video.bag";
    saved.videoIdx = dir_ / "saved/video.idx";
    videotools::CachedImageBag reread(saved);
    ASSERT_EQ(reread.imageCount(), count_);
    // The repainted pixels as type 10's record keeps them.
    const qor::video::DecodedImage back = reread.decode(10);
    EXPECT_EQ(back.pixels, shown.pixels);
    for (std::size_t i = 0; i < art.pixels.size(); i += 4) {
        if (art.pixels[i + 3] == 255) {
            ASSERT_NEAR(back.pixels[i], art.pixels[i], 8) << i;
        }
    }
    for (std::int64_t n = 0; n < static_cast<std::int64_t>(count_); ++n) {
        if (n != 10) {
            EXPECT_EQ(reread.imageBytes(n), bag_->bag.imageBytes(n)) << n;
        }
    }
}

TEST_F(PutBackRoundTrip, AnHdImagePastTheBagTakesItsGeometryFromItsSidecar) {
    const std::int32_t slot = static_cast<std::int32_t>(count_) + 9;
    const fs::path folder = dir_ / "new";
    const std::string stem = videotools::putBackStem(slot, "new", PutBackTarget::Pack);
    ASSERT_EQ(stem, fmt::format("{:06}_new.hd", slot));
    Bytes rgba(64 * 64 * 4, 200);
    fs::create_directories(folder);
    videotools::writeRgbaPng(folder / (stem + ".png"), 64, 64, rgba);
    videotools::ImageSidecar sidecar; // no index: the file name gives the slot
    sidecar.name = "new.pcx";
    sidecar.type = 3;
    sidecar.width = 32;
    sidecar.height = 32;
    sidecar.offsetX = -16;
    videotools::writeImageSidecar(folder / (stem + ".json"), sidecar);

    const videotools::PutFolder scan = videotools::scanPutFolder(folder);
    ASSERT_EQ(scan.files.size(), 1u);
    const auto target = videotools::putBackSlot(scan.files[0]);
    ASSERT_EQ(target, (PutBackSlot{PutBackTarget::Pack, slot}));
    std::vector<std::string> notes;
    const qor::video::PackImage hd = videotools::putPackImage(scan.files[0], slot, *bag_, *pack_, notes);
    EXPECT_TRUE(notes.empty()) << notes.front();
    replaceHd(static_cast<std::uint32_t>(slot), hd);
    videotools::savePack({}, pack_->imageCount(), count_, 0, pack_->edits, dir_ / "new.qxp", {}, {});
    qor::video::ImagePack written(dir_ / "new.qxp");
    ASSERT_EQ(written.entries().size(), static_cast<std::size_t>(slot) + 1);
    const auto back = written.read(static_cast<std::size_t>(slot));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::tie(back->name, back->type, back->sourceWidth, back->sourceHeight, back->offsetX, back->width),
              std::make_tuple(std::string("new.pcx"), std::uint8_t{3}, 32, 32, -16, 64));
}

TEST_F(PutBackRoundTrip, MaterialSlotsPastEightComeBackAsTheyWere) {
    // The folder's sprite shaded in material slot 9, then a pending image of
    // the same slot whose codes run from 1 to 10.
    std::int32_t slot = -1;
    for (std::size_t n = 0; n < count_ && slot < 0; ++n)
        if (bag_->bag.entry(n).type == 3)
            slot = static_cast<std::int32_t>(n);
    ASSERT_GE(slot, 0);
    const qor::video::DecodedImage stored = bag_->image(slot);
    ASSERT_FALSE(stored.materials.empty());
    ASSERT_EQ(*std::max_element(stored.materials.begin(), stored.materials.end()), 10);

    const auto putBackUnchanged = [&](const fs::path& out) {
        const auto extracted = videotools::extractImages(request(std::to_string(slot), out), {}, nullptr);
        EXPECT_EQ(extracted.bagImages, 1u);
        const videotools::PutFolder scan = videotools::scanPutFolder(out);
        EXPECT_EQ(scan.files.size(), 1u);
        EXPECT_TRUE(!scan.files.empty() && scan.files[0].sidecar);
        if (scan.files.empty() || !scan.files[0].sidecar)
            return qor::video::DecodedImage{};
        EXPECT_EQ(scan.files[0].sidecar->maskScale, videotools::kFineMaskScale);
        std::vector<std::string> notes;
        qor::video::DecodedImage back = videotools::putBagImage(scan.files[0], slot, *bag_, notes);
        EXPECT_TRUE(notes.empty());
        return back;
    };
    qor::video::DecodedImage back = putBackUnchanged(dir_ / "stored");
    EXPECT_EQ(back.materials, stored.materials);
    EXPECT_EQ(back.pixels, stored.pixels);
    EXPECT_EQ(std::tie(back.offsetX, back.offsetY), std::make_tuple(stored.offsetX, stored.offsetY));
    // What the game would draw is what it drew: the same planes.
    const qor::video::DecodedImage shown = bag_->insert(slot, back);
    EXPECT_EQ(shown.materials, stored.materials);
    EXPECT_EQ(shown.pixels, stored.pixels);
    bag_->revert(slot);

    qor::video::DecodedImage painted = stored;
    for (std::size_t i = 0; i < painted.materials.size(); ++i)
        if (painted.materials[i] != 0)
            painted.materials[i] = static_cast<std::uint8_t>(1 + i % 10);
    const qor::video::DecodedImage pending = bag_->insert(slot, painted);
    const Bytes record = bag_->inserts.at(static_cast<std::uint32_t>(slot));
    back = putBackUnchanged(dir_ / "pending");
    EXPECT_EQ(back.materials, pending.materials);
    EXPECT_EQ(back.pixels, pending.pixels);
    bag_->insert(slot, back);
    EXPECT_EQ(bag_->inserts.at(static_cast<std::uint32_t>(slot)), record);
}

} // namespace

// The session's video.bag and HD pack: opening them, stamps, PNGs put in
// (single, batches, HD encodes on their threads), reverts and removals.
#include "qorcontent/session/session.h"

#include "qorcontent/images/put_back_names.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/video/sprite_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qor::testdata::TempFolder;
using videotools::PutFile;
using videotools::gui::InsertRequest;
using videotools::gui::Session;
using videotools::gui::Settings;

qor::video::DecodedImage sprite(int width, int height, std::uint8_t grey) {
    qor::video::DecodedImage image;
    image.type = 3;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {grey, grey, grey, 255});
    return image;
}

bool logHas(const Session& s, const std::string& part) {
    return std::any_of(s.messages.begin(), s.messages.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

class ImageEdits : public testing::Test {
protected:
    void SetUp() override {
        qor::testdata::BagSegment segment;
        for (int i = 0; i < 4; ++i) {
            qor::testdata::BagImage image;
            image.rawName = "s" + std::to_string(i) + ".pcx";
            image.type = 3;
            image.record = qor::video::encodeSprite(sprite(4, 2, static_cast<std::uint8_t>(40 + 40 * i)));
            segment.images.push_back(image);
        }
        const auto files = qor::testdata::buildImageBag({segment}, true);
        dir.write("game/video.bag", files.bag);
        dir.write("game/video.idx", files.index);
        session.encodeOptions.bc7 = false; // quick encodes
    }
    PutFile png(const std::string& name, int width, int height, std::uint8_t grey = 200) {
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < width * height; ++i)
            rgba.insert(rgba.end(), {grey, 10, 10, 255});
        PutFile file;
        file.png = dir / "pngs" / name;
        fs::create_directories(file.png.parent_path());
        videotools::writeRgbaPng(file.png, width, height, rgba);
        return file;
    }
    // Frames until nothing waits or runs (bounded).
    void pumpAll() {
        for (int i = 0; i < 5000 && session.insertsBusy(); ++i) {
            session.pumpInserts();
            if (session.insertsBusy())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(session.insertsBusy());
    }

    TempFolder dir{"qor-image-edits"};
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
};

TEST_F(ImageEdits, AFolderWithoutVideoBagLeavesNoBagAndNoStaleStamp) {
    session.openGame(dir / "game");
    ASSERT_TRUE(session.bagOpen());
    EXPECT_EQ(session.gameIdxCrc, videotools::fileCrc(dir / "game/video.idx"));
    EXPECT_EQ(session.imageCount(), 4u);
    session.newPack();
    session.openGame(dir / "nothing");
    EXPECT_FALSE(session.bagOpen());
    EXPECT_FALSE(session.openError.empty());
    // The stamp of the folder before must not pass its pack as this one's.
    EXPECT_EQ(session.gameIdxCrc, 0u);
    EXPECT_FALSE(session.packFitsGame());
    EXPECT_EQ(session.imageCount(), 4u); // the pack's slots
}

TEST_F(ImageEdits, PacksOpenNewAndCloseWithTheSettingsPath) {
    session.openGame(dir / "game");
    EXPECT_TRUE(session.packFitsGame()); // no pack
    session.newPack();
    ASSERT_TRUE(session.packOpen());
    EXPECT_EQ(session.pack->imageCount(), 4u);
    EXPECT_EQ(session.pack->indexCrc, session.gameIdxCrc);
    EXPECT_TRUE(session.packFitsGame());
    session.pack->indexCrc = 0;
    EXPECT_TRUE(session.packFitsGame());
    session.pack->indexCrc = session.gameIdxCrc + 1;
    EXPECT_FALSE(session.packFitsGame());

    settings.packPath = "kept.qxp";
    const fs::path bad = dir.write("bad.qxp", std::string("not a pack"));
    session.openPack(bad);
    EXPECT_FALSE(session.packOpen());
    EXPECT_TRUE(session.problemOpen);
    EXPECT_EQ(session.problemText.rfind("Couldn't open the pack " + bad.string() + ": ", 0), 0u) << session.problemText;
    EXPECT_EQ(settings.packPath, "kept.qxp");

    session.newPack();
    session.closePack();
    EXPECT_FALSE(session.packOpen());
    EXPECT_TRUE(settings.packPath.empty());
}

TEST_F(ImageEdits, ReopeningTheGameKeepsThePackAndItsEditsButDropsTheBagsReplacements) {
    session.openGame(dir / "game");
    session.newPack();
    session.queueInserts({{png("1_x.hd.png", 8, 4), true, 1}, {png("2_y.png", 4, 2), false, 2}});
    pumpAll();
    ASSERT_EQ(session.pendingPackEdits(), 1u);
    ASSERT_EQ(session.pendingBagEdits(), 1u);
    session.openGame(dir / "game");
    EXPECT_EQ(session.pendingBagEdits(), 0u);
    EXPECT_EQ(session.pendingPackEdits(), 1u);
}

TEST_F(ImageEdits, BatchSummariesCountWhatWasPutAndWhatFailed) {
    session.openGame(dir / "game");
    struct Case {
        std::vector<InsertRequest> requests;
        std::string status;
    };
    std::vector<Case> cases;
    cases.push_back({{{png("0_a.png", 4, 2, 1), false, 0},
                      {png("1_b.png", 4, 2, 2), false, 1},
                      {png("2_c.png", 4, 2, 3), false, 2}},
                     "Put in 3 images"});
    cases.push_back({{{png("0_a.png", 4, 2, 4), false, 0},
                      {png("9_b.png", 4, 2, 5), false, 9}, // past the bag
                      {png("2_c.png", 4, 2, 6), false, 2}},
                     "Put in 2 images, 1 failed (see Messages)"});
    cases.push_back({{{png("3_a.png", 4, 2, 7), false, 3}}, "Put in 1 image"});
    cases.push_back({{{png("1_a.hd.png", 8, 4), true, 1}, {png("2_b.hd.png", 8, 4), true, 2}},
                     "Put in 0 images, 2 failed (see Messages)"});
    for (Case& c : cases) {
        session.queueInserts(std::move(c.requests));
        pumpAll();
        EXPECT_EQ(session.statusText, c.status);
    }
    EXPECT_TRUE(logHas(session, "9_b.png -> #9: video.bag has no image #9"));
    EXPECT_TRUE(logHas(session, "1_a.hd.png -> #1: an HD image, but no pack is open (open one or make a new one)"));
}

TEST_F(ImageEdits, QueuingWhileABatchRunsJoinsIt) {
    session.openGame(dir / "game");
    session.queueInserts({{png("0_a.png", 4, 2, 1), false, 0}});
    // Every look at the clock is 7 ms later: one start a frame.
    std::uint64_t now = 0;
    session.clockNs = [&] { return now += 7'000'000; };
    session.queueInserts({{png("1_b.png", 4, 2, 2), false, 1}});
    session.pumpInserts();
    EXPECT_EQ(session.pending.size(), 1u);
    EXPECT_TRUE(session.statusText.empty());
    session.queueInserts({{png("2_c.png", 4, 2, 3), false, 2}});
    pumpAll();
    EXPECT_EQ(session.statusText, "Put in 3 images");
}

TEST_F(ImageEdits, HdEncodesGoIntoThePackTheyWereStartedFor) {
    session.openGame(dir / "game");
    session.newPack();
    session.queueInserts({{png("1_a.hd.png", 8, 4), true, 1}});
    session.pumpInserts();
    ASSERT_EQ(session.inFlight.size(), 1u);
    session.inFlight.front().result.wait();
    // Another pack meanwhile: the result is not this pack's.
    session.newPack();
    pumpAll();
    EXPECT_EQ(session.pendingPackEdits(), 0u);
    EXPECT_TRUE(logHas(session, "1_a.hd.png: its pack was closed"));
    EXPECT_NE(session.statusText.find("Put in"), 0u); // nothing counted, no summary

    session.queueInserts({{png("2_b.hd.png", 8, 4), true, 2}});
    session.pumpInserts();
    session.closePack();
    pumpAll();
    EXPECT_FALSE(session.packOpen());

    session.newPack();
    session.queueInserts({{png("3_c.hd.png", 8, 4), true, 3}, {png("1048576_d.hd.png", 8, 4), true, 1048576}});
    pumpAll();
    EXPECT_EQ(session.statusText, "Put in 1 image, 1 failed (see Messages)");
    EXPECT_TRUE(session.pack->has(3));
    EXPECT_EQ(session.pack->imageCount(), 4u);
    EXPECT_TRUE(logHas(session, "1048576_d.hd.png -> #1048576: slot 1048576 is past the last HD slot (1048575)"));
}

TEST_F(ImageEdits, ASinglePutSaysWhenItChangedNothing) {
    session.openGame(dir / "game");
    const qor::video::DecodedImage own = session.bag->image(1);
    PutFile same;
    same.png = dir / "same.png";
    videotools::writeRgbaPng(same.png, own.width, own.height, own.pixels);
    session.putBagImage(1, same);
    EXPECT_EQ(session.statusText, "#1: video.bag image replaced from same.png (the same as the original: no change)");
    EXPECT_EQ(session.pendingBagEdits(), 0u);
    session.putBagImage(1, png("other.png", 4, 2, 9));
    EXPECT_EQ(session.statusText, "#1: video.bag image replaced from other.png");
    EXPECT_EQ(session.pendingBagEdits(), 1u);
    session.putBagImage(7, png("far.png", 4, 2));
    EXPECT_EQ(session.problemText, "Couldn't put far.png into video.bag #7: video.bag has no image #7");
}

TEST_F(ImageEdits, RevertAndRemoveCountWhatTheyTouched) {
    session.openGame(dir / "game");
    session.newPack();
    session.queueInserts({{png("1_a.hd.png", 8, 4), true, 1}, {png("1_a.png", 4, 2, 3), false, 1}});
    pumpAll();
    session.revert({1});
    EXPECT_EQ(session.statusText, "Reverted 2 edits");
    EXPECT_EQ(session.imageEditCount(), 0u);
    session.revert({});
    EXPECT_EQ(session.statusText, "Reverted 0 edits");
    session.removeHdImages({2});
    EXPECT_EQ(session.statusText, "Removed 0 HD images from the pack (saved with it)");
}

} // namespace

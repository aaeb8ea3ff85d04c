#include "qorcontent/session/session.h"

#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/images/put_back_names.h"
#include "qorcontent/images/put_files.h"
#include "qorcontent/session/tests/headless_gui.h"

#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/core/files.h"

#include "qor/video/sprite_encoder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qor::testdata::TempFolder;
using videotools::gui::Session;
using videotools::gui::Settings;

class BagSave : public testing::Test {
protected:
    void SetUp() override {
        qor::testdata::BagSegment segment;
        for (int i = 0; i < 3; ++i) {
            qor::video::DecodedImage image;
            image.type = 3;
            image.width = 2;
            image.height = 2;
            image.pixels.assign(16, static_cast<std::uint8_t>(50 + i));
            qor::testdata::BagImage record;
            record.rawName = "s" + std::to_string(i) + ".pcx";
            record.type = 3;
            record.record = qor::video::encodeSprite(image);
            segment.images.push_back(record);
        }
        const auto files = qor::testdata::buildImageBag({segment}, true);
        dir.write("game/video.bag", files.bag);
        dir.write("game/video.idx", files.index);
        session.openGame(dir / "game");
        ASSERT_TRUE(session.bagOpen());
    }
    void finishJob() {
        for (int i = 0; i < 5000 && session.hasJob(); ++i) {
            session.pollJob();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(session.hasJob());
    }

    TempFolder dir{"qor-bag-save"};
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
};

TEST_F(BagSave, ANameWithoutExtensionGetsBagAndIdxAndAnUneditedIndexIsTheGames) {
    fs::create_directories(dir / "out");
    session.chosenBagTarget(dir / "out/copy");
    finishJob();
    EXPECT_TRUE(fs::exists(dir / "out/copy.bag"));
    EXPECT_TRUE(fs::exists(dir / "out/copy.idx"));
    EXPECT_TRUE(session.bagSaved);
    EXPECT_EQ(session.savedIdxCrc, session.gameIdxCrc);
    EXPECT_EQ(
        session.statusText.rfind("Saved " + (dir / "out/copy.bag").string() + " and copy.idx: 0 images replaced", 0),
        0u)
        << session.statusText;
    EXPECT_NE(session.statusText.find(fmt::format("video.idx CRC {:08X}", session.gameIdxCrc)), std::string::npos);
    EXPECT_EQ(settings.saveDir, (dir / "out").string());
}

TEST_F(BagSave, RefusedTargetsWriteNothing) {
    struct Case {
        fs::path target;
        std::string starts;
    };
    fs::create_directories(dir / "out");
    const std::vector<Case> cases = {
        {dir / "game/video.bag", "Not saved: "},
        {dir / "out/new.idx", "Not saved: the index would be the bag itself: name it .bag"},
    };
    for (const Case& c : cases) {
        session.problemText.clear();
        session.chosenBagTarget(c.target);
        EXPECT_FALSE(session.hasJob()) << c.target;
        EXPECT_EQ(session.problemText.rfind(c.starts, 0), 0u) << session.problemText;
    }
    EXPECT_FALSE(fs::exists(dir / "out/new.idx"));
}

TEST_F(BagSave, OnlyTheExistingIndexIsListedBeforeOverwriting) {
    dir.write("out/copy.idx", std::vector<std::uint8_t>{1, 2, 3});
    session.chosenBagTarget(dir / "out/copy.bag");
    EXPECT_FALSE(session.hasJob());
    ASSERT_TRUE(session.question.has_value());
    EXPECT_EQ(session.question->title, "Overwrite?");
    EXPECT_EQ(session.question->text, "These files exist and will be replaced:\n  " + (dir / "out/copy.idx").string());
    session.question->action();
    finishJob();
    EXPECT_GT(fs::file_size(dir / "out/copy.idx"), 3u);
}

// Cancel on the status line during a save: the old pair stays whole, no
// partial file is left, the status says so and the save counts for nothing.
// The partial bag is a pipe, so the save waits at it until the test, having
// pressed Cancel, opens it for reading.
TEST_F(BagSave, ACancelDuringASaveLeavesTheTargetAsItWas) {
    const std::vector<std::uint8_t> oldBag{1, 2, 3};
    const std::vector<std::uint8_t> oldIndex{4, 5};
    dir.write("out/copy.bag", oldBag);
    dir.write("out/copy.idx", oldIndex);
    const fs::path part = dir / "out/copy.bag.part";
    ASSERT_EQ(::mkfifo(part.c_str(), 0600), 0);
    session.chosenBagTarget(dir / "out/copy.bag");
    ASSERT_TRUE(session.question.has_value());
    session.question->action();
    ASSERT_TRUE(session.hasJob());
    session.job()->progress.cancel = true; // as the status line's Cancel does
    // Only now can the save open its partial bag; what it writes is drained.
    const int fd = ::open(part.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    char buffer[4096];
    for (int i = 0; i < 5000 && session.hasJob(); ++i) {
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        session.pollJob();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
    ASSERT_FALSE(session.hasJob());
    EXPECT_EQ(session.statusText,
              "Saving copy.bag cancelled: " + (dir / "out/copy.bag").string() + " and copy.idx are as they were");
    EXPECT_TRUE(session.problemText.empty()) << session.problemText;
    EXPECT_EQ(qor::readFile(dir / "out/copy.bag"), oldBag);
    EXPECT_EQ(qor::readFile(dir / "out/copy.idx"), oldIndex);
    EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
    EXPECT_FALSE(session.bagSaved);
}

TEST_F(BagSave, ASaveWhileAJobRunsIsTold) {
    std::atomic<bool> release{false};
    ASSERT_TRUE(session.startJob("Extracting", {}, 1,
                                 [&](videotools::ExportProgress&) {
                                     while (!release)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     return std::string("done");
                                 },
                                 {}));
    fs::create_directories(dir / "out");
    session.chosenBagTarget(dir / "out/copy.bag");
    EXPECT_EQ(session.problemText, "Saving copy.bag didn't start: Extracting is still running.");
    release = true;
    finishJob();
    EXPECT_FALSE(fs::exists(dir / "out/copy.bag"));
}

// A put queued in the frame that brings the save dialog's answer is in the
// saved bag: the frame starts the waiting inserts before it takes the answer,
// so the save never leaves out an image the views already show as put.
TEST_F(BagSave, AnImageQueuedBeforeTheAnswerIsInTheSave) {
    std::vector<std::uint8_t> red;
    for (int i = 0; i < 4; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    videotools::writeRgbaPng(dir / "1_red.png", 2, 2, red);
    fs::create_directories(dir / "out");
    HeadlessGui gui;
    session.queueInserts({{videotools::readPutFile(dir / "1_red.png"), false, 1}});
    session.dialogs.answer(4, (dir / "out/copy.bag").string());
    gui.frame([&] { session.update(); });
    ASSERT_TRUE(session.problemText.empty()) << session.problemText;
    EXPECT_EQ(session.pendingBagEdits(), 1u);
    finishJob();
    ASSERT_TRUE(session.problemText.empty()) << session.problemText;
    videotools::CachedImageBag saved(videotools::SourceFiles{dir / "out/copy.bag", dir / "out/copy.idx", {}});
    EXPECT_EQ(saved.decode(1).pixels, red) << session.statusText;
    EXPECT_NE(session.statusText.find("1 image replaced"), std::string::npos) << session.statusText;
}

TEST_F(BagSave, APackSavedOnEachStampChoiceReadsBackWithThatStamp) {
    session.newPack();
    ASSERT_TRUE(session.packOpen());
    session.pack->indexCrc = 0x1234;
    session.askSavePack(); // stamped for another video.idx: the open game's first
    EXPECT_TRUE(session.stampOpen);
    EXPECT_EQ(session.stampChoice, 1);
    EXPECT_TRUE(session.copySidecar);
    fs::create_directories(dir / "out");
    session.chosenBagTarget(dir / "out/saved.bag");
    finishJob();
    const std::string warning =
        "The saved video.idx differs from the one the pack was made for: QoR Core uses a "
        "pack only with its own video.idx. Save the pack too, stamped for the saved video.idx.";
    EXPECT_EQ(warning.size(), 165u);
    EXPECT_NE(std::find(session.messages.begin(), session.messages.end(), warning), session.messages.end());
    session.askSavePack(); // after a bag save: that one
    EXPECT_EQ(session.stampChoice, 2);
    session.savedIdxCrc = 0xABCD; // stands for a saved index of other images
    const std::vector<std::pair<int, std::uint32_t>> cases = {{0, 0x1234}, {1, session.gameIdxCrc}, {2, 0xABCD}};
    for (const auto& [choice, stamp] : cases) {
        session.stampChoice = choice;
        const fs::path target = dir / ("out/pack" + std::to_string(choice));
        session.chosenPackTarget(target);
        finishJob();
        ASSERT_TRUE(fs::exists(target.string() + ".qxp")) << session.problemText;
        EXPECT_EQ(videotools::EditedPack(target.string() + ".qxp").indexCrc, stamp) << choice;
    }
    EXPECT_EQ(session.statusText.rfind("Saved " + (dir / "out/pack2.qxp").string() + ": 0 written, 0 removed", 0), 0u)
        << session.statusText;
    session.problemText.clear();
    session.chosenPackTarget(dir / "game/video_hd"); // into the game's folder
    EXPECT_EQ(session.problemText.rfind("Not saved: ", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "game/video_hd.qxp"));
}

TEST_F(BagSave, ThePackSavedLineSaysWhetherItsAnimationsSidecarWasCopied) {
    fs::create_directories(dir / "packs");
    qor::testdata::writeHdPack(
        dir / "packs/source.qxp", 3,
        {{1, qor::testdata::scaledPackImage(qor::testdata::drawFullImage(2, 6, 5, 7), 2, "s1.pcx")}}, 0);
    dir.write("packs/source.qxp.animations.json", std::string("{}"));
    session.openPack(dir / "packs/source.qxp");
    ASSERT_TRUE(session.packHasFile()) << session.problemText;
    fs::create_directories(dir / "out");

    session.askSavePack();
    ASSERT_TRUE(session.copySidecar);
    session.chosenPackTarget(dir / "out/copied.qxp");
    finishJob();
    EXPECT_TRUE(session.problemText.empty()) << session.problemText;
    EXPECT_EQ(session.statusText, "Saved " + (dir / "out/copied.qxp").string() +
                                      ": 0 written, 0 removed, 1 copied as stored, animations sidecar copied");

    // A folder stands where the sidecar's copy goes: the pack is saved, and
    // the line says the sidecar wasn't.
    fs::create_directories(dir / "out/kept.qxp.animations.json");
    session.askSavePack();
    session.chosenPackTarget(dir / "out/kept.qxp");
    ASSERT_TRUE(session.question) << "the sidecar's place is taken: asked first";
    const auto replace = std::move(session.question->action);
    session.question.reset();
    replace();
    finishJob();
    EXPECT_EQ(
        session.problemText.rfind(
            (dir / "out/kept.qxp").string() + " is saved, but its animations sidecar wasn't copied beside it: ", 0),
        0u)
        << session.problemText;
    EXPECT_TRUE(session.problemOpen);
    EXPECT_TRUE(fs::exists(dir / "out/kept.qxp"));
    const std::string saved = "Saved " + (dir / "out/kept.qxp").string() + ": 0 written, 0 removed, 1 copied as stored";
    EXPECT_EQ(session.statusText.rfind(saved + "; its animations sidecar wasn't copied: ", 0), 0u)
        << session.statusText;
    EXPECT_GT(session.statusText.size(), saved.size() + 41) << "the reason follows";
    EXPECT_NE(std::find(session.messages.begin(), session.messages.end(), session.statusText), session.messages.end());
}

} // namespace

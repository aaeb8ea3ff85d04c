// Quest Pictures: thumbnails of every size, the worker's scan of a bag of
// the test's own (full-screen marks, sizes), the window's messages, its
// filter and choice of pictures, and setting the map's quest picture.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "qor/video/decoded_image.h"
#include "qorsdl/src/editor/markers/quest_pictures.h"
#include "testdata/image_bag_builder.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>

namespace qorsdl::markers::testing {
namespace {

qor::video::DecodedImage solid(int w, int h, std::array<std::uint8_t, 4> c) {
    qor::video::DecodedImage d;
    d.width = w;
    d.height = h;
    for (int i = 0; i < w * h; ++i)
        d.pixels.insert(d.pixels.end(), c.begin(), c.end());
    return d;
}

TEST(QuestPictureThumbnails, AreAtMost160By122AndNeverEnlarged) {
    const struct {
        int w, h, tw, th;
    } cases[] = {{1, 1, 1, 1}, {320, 244, 160, 122}, {640, 480, 160, 120}, {100, 1000, 12, 122}, {80, 40, 80, 40}};
    for (const auto& c : cases) {
        QuestPictures::Picture p;
        makeThumbnail(p, solid(c.w, c.h, {200, 40, 200, 255}));
        EXPECT_EQ(p.thumbnailWidth, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(p.thumbnailHeight, c.th) << c.w << "x" << c.h;
        ASSERT_EQ(p.thumbnail.size(), static_cast<std::size_t>(c.tw * c.th * 4));
        EXPECT_EQ(p.thumbnail[0], 200);
        EXPECT_EQ(p.thumbnail[1], 40);
        EXPECT_EQ(p.thumbnail[3], 255);
    }
    // Colours weigh by alpha; a cell of see-through pixels stays clear.
    qor::video::DecodedImage mixed = solid(4, 1, {0, 0, 0, 0});
    mixed.pixels[0] = 255; // red, alpha 255
    mixed.pixels[3] = 255;
    mixed.pixels[4 + 2] = 255; // blue, alpha 0: no weight
    QuestPictures::Picture p;
    makeThumbnail(p, mixed);
    ASSERT_EQ(p.thumbnailWidth, 4);
    EXPECT_EQ((std::vector<std::uint8_t>(p.thumbnail.begin(), p.thumbnail.begin() + 8)),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 0, 0}));
}

class QuestPicturesTest : public MarkerTest {
protected:
    void SetUp() override {
        MarkerTest::SetUp();
        inputAt.reset();
        editor->document.info.version = 3;
    }
    // A game folder whose bag holds images of the sizes, named "P<w>x<h>",
    // and a database naming them in that order, then the extra names.
    void game(const std::vector<std::pair<int, int>>& sizes, const std::vector<std::string>& extra = {}) {
        std::vector<qor::testdata::DrawnImage> images;
        qor::testdata::ThingDbBuilder b;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            images.push_back(qor::testdata::drawSolidImage(sizes[i].first, sizes[i].second, 25785));
            b.addNamedImage(fmt::format("P{}x{}", sizes[i].first, sizes[i].second),
                            qor::things::ImageRef{static_cast<std::int32_t>(i), 0, {}});
        }
        for (const std::string& name : extra)
            b.addNamedImage(name, qor::things::ImageRef{-1, 0, "missing.pcx"});
        const auto files = qor::testdata::imageBagOf(images);
        folder.write("video.bag", files.bag);
        folder.write("video.idx", files.index);
        db = b.parsed();
    }
    void scan() {
        tools->questPictures = std::make_shared<QuestPictures>(db, folder.path());
        for (int i = 0; i < 500 && !tools->questPictures->isReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(tools->questPictures->isReady());
    }
    void open() {
        tools->mapInfoWindowOpen = true;
        tools->questPicturesWindowOpen = true;
        frame([] {
            ImGui::SetWindowPos("Quest Pictures", ImVec2(0, 0));
            ImGui::SetWindowSize("Quest Pictures", ImVec2(1400, 1600));
            ImGui::SetWindowPos("Map Info", ImVec2(2000, 0));
        });
        frame();
        frame();
    }
    const QuestPictures::Picture* picture(const std::string& name) const {
        for (const auto& p : tools->questPictures->pictures)
            if (p.name == name)
                return &p;
        return nullptr;
    }

    qor::testdata::TempFolder folder{"qor-quest-pictures"};
    qor::things::ThingDb db;
};

TEST_F(QuestPicturesTest, WithoutAGameFolderNoWorkerStarts) {
    open();
    EXPECT_TRUE(drewText("Nogamefolder:nopicturestoshow."));
    EXPECT_FALSE(tools->questPictures);
}

TEST_F(QuestPicturesTest, TheScanMarksFullScreenPicturesAndShrinksEach) {
    game({{600, 440}, {599, 480}, {640, 439}, {640, 480}, {1, 1}}, {"NotInTheBag"});
    scan();
    ASSERT_EQ(tools->questPictures->pictures.size(), 6u);
    EXPECT_TRUE(tools->questPictures->error.empty());
    const struct {
        const char* name;
        bool full;
        int tw, th;
    } cases[] = {{"P600x440", true, 160, 117}, {"P599x480", false, 152, 122}, {"P640x439", false, 160, 109},
                 {"P640x480", true, 160, 120}, {"P1x1", false, 1, 1},         {"NotInTheBag", false, 0, 0}};
    for (const auto& c : cases) {
        const QuestPictures::Picture* p = picture(c.name);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->fullScreen, c.full) << c.name;
        EXPECT_EQ(p->thumbnailWidth, c.tw) << c.name;
        EXPECT_EQ(p->thumbnailHeight, c.th) << c.name;
    }
    EXPECT_EQ(picture("NotInTheBag")->width, 0);
}

TEST_F(QuestPicturesTest, TheWindowOffersFullScreenPicturesTheCurrentOneAndFilters) {
    game({{640, 480}, {64, 64}, {32, 32}});
    editor->document.info.questPicture = "P32x32";
    scan();
    open();
    EXPECT_TRUE(drewText("P640x480"));
    EXPECT_TRUE(drewText("P32x32")); // the current one
    EXPECT_FALSE(drewText("P64x64"));
    EXPECT_TRUE(drewText("2pictures"));
    EXPECT_TRUE(drewText("Now:P32x32"));
    tools->everyNamedImage = true;
    frame();
    EXPECT_TRUE(drewText("P64x64"));
    EXPECT_TRUE(drewText("64x64"));
    std::snprintf(tools->pictureFilter.data(), tools->pictureFilter.size(), "%s", "ZZZ");
    frame();
    EXPECT_TRUE(drewText("Nopicture'snamehas\"ZZZ\"."));
    std::snprintf(tools->pictureFilter.data(), tools->pictureFilter.size(), "%s", "p640");
    frame();
    EXPECT_TRUE(drewText("1pictures"));

    // Hidden with Map Info, back with it.
    tools->mapInfoWindowOpen = false;
    frame();
    EXPECT_FALSE(drewText("QuestPictures"));
    tools->mapInfoWindowOpen = true;
    frame();
    frame();
    EXPECT_TRUE(drewText("1pictures"));
}

TEST_F(QuestPicturesTest, ANameOf32BytesIsFadedAndRefused) {
    const std::string name31(31, 'n'), name32(32, 'm');
    game({{640, 480}}, {name31, name32});
    scan();
    tools->everyNamedImage = true;
    open();
    EXPECT_TRUE(drewText("toolong(32bytes)"));
    EXPECT_FALSE(drewText("toolong(31"));
    EXPECT_FALSE(tools->setQuestPicture(name32));
    EXPECT_EQ(editor->statusText,
              "\"" + name32 + "\" is 32 bytes: the quest picture's name holds 31 (the game's 32-byte buffer)");
    EXPECT_TRUE(tools->setQuestPicture(name31));
    EXPECT_EQ(editor->document.info.questPicture, name31);
    EXPECT_EQ(editor->statusText, "Map info: quest picture " + name31);
    const std::uint64_t before = steps();
    EXPECT_FALSE(tools->setQuestPicture(name31));
    editor->document.info.version = 2;
    EXPECT_FALSE(tools->setQuestPicture("P640x480"));
    EXPECT_EQ(steps(), before);
    frame();
    EXPECT_TRUE(drewText("Onlymapinfoversion3storesaquestpicture"));
}

TEST_F(QuestPicturesTest, ABagThatWillNotOpenEndsTheScanWithItsMessage) {
    db = {};
    scan();
    EXPECT_TRUE(tools->questPictures->pictures.empty());
    EXPECT_FALSE(tools->questPictures->error.empty());
    open();
    EXPECT_TRUE(drewText("Nopictures("));
}

TEST_F(QuestPicturesTest, TheEditorClosedDuringAScanWaitsForIt) {
    game({{640, 480}, {320, 244}});
    tools->questPictures = std::make_shared<QuestPictures>(db, folder.path());
    editor.reset();
}

} // namespace
} // namespace qorsdl::markers::testing

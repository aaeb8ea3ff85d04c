#include "qorcontent/views/images_view.h"

#include "qorcontent/catalog/png_encoding.h"
#include "qorcontent/session/tests/headless_gui.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/video/sprite_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace videotools::gui;
using qor::testdata::TempFolder;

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

class ImageActions : public testing::Test {
protected:
    void SetUp() override {
        qor::testdata::BagSegment segment;
        for (int i = 0; i < 14; ++i) {
            qor::testdata::BagImage image;
            image.rawName = "s" + std::to_string(i) + ".pcx";
            image.type = 3;
            image.record = qor::video::encodeSprite(sprite(4, 2, static_cast<std::uint8_t>(40 + 10 * i)));
            segment.images.push_back(image);
        }
        const auto files = qor::testdata::buildImageBag({segment}, true);
        dir.write("game/video.bag", files.bag);
        dir.write("game/video.idx", files.index);
        session.openGame(dir / "game");
        ASSERT_TRUE(session.bagOpen());
    }
    void png(const fs::path& path) {
        fs::create_directories(path.parent_path());
        videotools::writeRgbaPng(path, 4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 200));
    }
    void finishJob() {
        for (int i = 0; i < 5000 && session.hasJob(); ++i) {
            session.pollJob();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(session.hasJob());
    }

    TempFolder dir{"qor-image-actions"};
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    ImagesView view{session};
};

TEST_F(ImageActions, AFolderPutsEachPngIntoItsSlotAndSkipsTheNameless) {
    png(dir / "put/000007_x.png");
    png(dir / "put/000007_x.hd.png");
    png(dir / "put/000007_x.mask.png");
    png(dir / "put/notes.png");
    view.putFolder(dir / "put");
    EXPECT_EQ(session.statusText, "Putting in 2 PNGs from " + (dir / "put").string() + " (1 skipped: see Messages)");
    EXPECT_TRUE(logHas(session, "notes.png: no sidecar and no index in its name; skipped"));
    ASSERT_EQ(session.pending.size(), 2u);
    // In path order: the .hd.png sorts first.
    EXPECT_TRUE(session.pending[0].hd);
    EXPECT_EQ(session.pending[0].index, 7);
    EXPECT_FALSE(session.pending[1].hd);
    EXPECT_EQ(session.pending[1].index, 7);
}

TEST_F(ImageActions, ExtractWritesThePngAndSidecarAndAsksBeforeOverwriting) {
    view.selection = {12};
    view.extractMode = 1;
    view.extractTo(dir / "out");
    finishJob();
    EXPECT_TRUE(fs::exists(dir / "out/000012_s12.pcx.png"));
    EXPECT_TRUE(fs::exists(dir / "out/000012_s12.pcx.json"));
    EXPECT_EQ(session.statusText, "Extracted 1 video.bag and 0 HD images to " + (dir / "out").string());

    // Again into the same folder: asked first, nothing started.
    view.extractTo(dir / "out");
    EXPECT_FALSE(session.hasJob());
    ASSERT_TRUE(session.question.has_value());
    EXPECT_EQ(session.question->title, "Overwrite?");
    EXPECT_NE(session.question->text.find("2 of the files"), std::string::npos) << session.question->text;
    EXPECT_NE(session.question->text.find("000012_s12.pcx.json"), std::string::npos);
    session.question->action();
    finishJob();
    EXPECT_EQ(session.statusText, "Extracted 1 video.bag and 0 HD images to " + (dir / "out").string());
}

TEST_F(ImageActions, AnExtractWhileAJobRunsIsToldNotDropped) {
    std::atomic<bool> release{false};
    ASSERT_TRUE(session.startJob("Saving video.bag", {}, 1,
                                 [&](videotools::ExportProgress&) {
                                     while (!release)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     return std::string("saved");
                                 },
                                 {}));
    view.selection = {3};
    view.extractMode = 1;
    view.extractTo(dir / "out2");
    EXPECT_EQ(session.problemText, "Extracting didn't start: Saving video.bag is still running.");
    release = true;
    finishJob();
    EXPECT_FALSE(fs::exists(dir / "out2/000003_s3.pcx.png"));
}

// The detail pane of a narrow "Images" window: the header, the compare's
// switches and the actions lie in lines within the pane's width, none past
// its right edge where it would be cut off.
TEST_F(ImageActions, ANarrowDetailPaneWrapsItsControlsWithinItsWidth) {
    session.newPack();
    view.select(3);
    view.selection = {2, 3};
    HeadlessGui gui;
    for (const float width : {640.0f, 700.0f, 1000.0f}) {
        SCOPED_TRACE(width);
        const auto body = [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(width, 600));
            ImGui::Begin("Images");
            view.draw();
            ImGui::End();
        };
        gui.frame(body);
        gui.frame(body);
        const ImGuiWindow* detail = nullptr;
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            const std::string_view name = window->Name;
            const std::size_t at = name.rfind('/');
            if (name.starts_with("Images/") && name.substr(at + 1).starts_with("detail_"))
                detail = window;
        }
        ASSERT_NE(detail, nullptr);
        EXPECT_LT(detail->WorkRect.GetWidth(), width - 300);
        EXPECT_LE(detail->DC.CursorMaxPos.x, detail->WorkRect.Max.x + 0.5f)
            << "a control reaches " << detail->DC.CursorMaxPos.x - detail->WorkRect.Max.x << " px past the pane";
    }
}

} // namespace

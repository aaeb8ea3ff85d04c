// The object tools' thumbnails: made only with a game folder, their disk
// cache in the tools' own folder and only where the editor writes its
// files, and the pictures handed to the browser's cells and drawers.

#include "qorsdl/src/editor/object_tools/tests/imgui_fixture.h"

#include "testdata/wait_for.h"

namespace qorsdl::objects::testing {
namespace {

namespace fs = std::filesystem;

const fs::path& fixtureFolder() {
    static qor::testdata::TempFolder folder{"qor-objects-game"};
    static const bool written = [] {
        qor::testdata::writeFixtureGame(folder.path());
        return true;
    }();
    (void)written;
    return folder.path();
}

class ThumbnailOwner : public WindowsTest {
protected:
    void openOn(const fs::path& game, bool automation, bool screenshot) {
        editor::EditorContext c;
        c.things = &tables().things;
        c.gameFolder = game;
        c.mapsFolder = maps.path();
        c.userFolder = user.path();
        c.keepUserFiles = automation;
        c.screenshotRun = screenshot;
        c.clock = [this] { return ticks; };
        c.objectTools = [](MapEditor& e) {
            ObjectToolsTables t;
            t.modifiers = &tables().modifiers;
            t.gameData = &tables().gameData;
            return std::make_unique<ObjectTools>(e, std::move(t));
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        tools = static_cast<ObjectTools*>(editor->objectTools.get());
    }
    std::uint64_t indexOf(const std::string& type) const { return tools->palette.find(type)->typeIndex; }
    bool drawn(const std::string& type) const {
        return qor::testdata::waitFor(
            [&] { return tools->thumbnails->pending() == 0 && tools->thumbnails->result(indexOf(type)); });
    }
    std::size_t cacheFiles() const {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(user / "thumbs", ec))
            n += e.path().filename().string().starts_with("thumbs-") ? 1 : 0;
        return n;
    }
};

TEST_F(ThumbnailOwner, TheCacheGoesToTheUserFolderOnlyWhereTheEditorWritesItsFiles) {
    const struct {
        const char* what;
        bool automation, screenshot;
        std::size_t files;
    } cases[] = {
        {"an automation run without a user folder", true, false, 0},
        {"a screenshot run", false, true, 0},
        {"an ordinary run", false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openOn(fixtureFolder(), c.automation, c.screenshot);
        ASSERT_NE(tools->thumbnails, nullptr);
        ASSERT_TRUE(drawn("Barrel"));
        // The fixture's barrel: 16 x 20 enlarged by 2, in the middle.
        const auto barrel = *tools->thumbnails->result(indexOf("Barrel"));
        ASSERT_EQ(barrel.size(), editor::kThumbBytes);
        EXPECT_EQ(barrel[(12 * 64 + 16) * 4 + 3], 255);
        EXPECT_EQ(barrel[(11 * 64 + 16) * 4 + 3], 0);
        close();
        EXPECT_EQ(cacheFiles(), c.files);
    }
}

TEST_F(ThumbnailOwner, NoGameFolderMeansNoThumbnailsAndEmptyCells) {
    open();
    EXPECT_EQ(tools->thumbnails, nullptr);
    EXPECT_FALSE(tools->typeIcon(*editor, "Barrel", 40));
    EXPECT_FALSE(tools->finishedThumb(indexOf("Barrel")).none);
}

TEST_F(ThumbnailOwner, AFinishedPictureReachesTheDrawersOnceUploaded) {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    openOn(fixtureFolder(), true, false);
    ASSERT_TRUE(drawn("Crate"));
    frame();
    EXPECT_FALSE(showed("thumbnails: ")); // nothing left to draw
    ImGui::NewFrame();
    ImGui::Begin("Pictures");
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Asked: finished, but not yet in a page.
    EXPECT_FALSE(tools->typeIcon(*editor, "Crate", 40));
    EXPECT_FALSE(tools->typeIcon(*editor, "NoSuchType", 40));
    tools->thumbnails->upload(renderer, 48);
    const int before = list->VtxBuffer.Size;
    EXPECT_TRUE(tools->typeIcon(*editor, "Crate", 40));
    EXPECT_EQ(list->VtxBuffer.Size, before + 4);
    EXPECT_TRUE(tools->thumbnailImage("Crate", 40));
    EXPECT_FALSE(tools->thumbnailImage("NoSuchType", 40));
    ImGui::End();
    ImGui::Render();
    close();
    SDL_DestroyRenderer(renderer);
    SDL_DestroySurface(surface);
}

} // namespace
} // namespace qorsdl::objects::testing

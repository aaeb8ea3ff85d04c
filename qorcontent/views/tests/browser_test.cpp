// The content browser and the sound players in Dear ImGui frames without a
// renderer, on records and sounds built here.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/session/tests/headless_gui.h"

#include "qor/core/files.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace videotools::gui;
using videotools::content::Record;
using videotools::content::RecordKind;
using videotools::content::RecordRef;
using videotools::content::RecordTable;
using videotools::content::TableType;

struct Shelf {
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    CatalogView catalog{session};
    ImagesView images{session};
    Workspace workspace{session, catalog, images};
    std::vector<std::string> shown;
    Shelf() {
        workspace.showWindow = [this](const std::string& title) { shown.push_back(title); };
    }
};

// A table of `count` monsters: the first `matching` named "OgreN", the rest
// "WolfN".
RecordTable monsters(std::size_t count, std::size_t matching) {
    RecordTable table;
    table.kind = TableType::Monsters;
    table.title = "Monsters";
    for (std::size_t i = 0; i < count; ++i)
        table.records.emplace_back(TableType::Monsters, RecordKind::Monster, static_cast<std::uint32_t>(i),
                                   (i < matching ? "Ogre" : "Wolf") + std::to_string(i), "level 3");
    return table;
}

void drawIn(ContentBrowser& browser) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(500, 400));
    ImGui::Begin("Content");
    browser.draw();
    ImGui::End();
}

TEST(ContentBrowser, SearchKeepsTheFirst5000AndSaysSo) {
    struct Case {
        std::size_t matching;
        std::size_t found;
        std::string line;
    };
    for (const Case& c : {Case{7000, 5000, "5000 found (the first 5000)"}, Case{4999, 4999, "4999 found"}}) {
        Shelf shelf;
        shelf.workspace.index.tables.push_back(monsters(8000, c.matching));
        shelf.workspace.index.reindex();
        ContentBrowser browser(shelf.workspace);
        HeadlessGui gui;
        browser.setSearch("ogre");
        gui.frame([&] { drawIn(browser); });
        EXPECT_EQ(browser.results().size(), c.found);
        EXPECT_EQ(browser.listed().size(), c.found);
        EXPECT_EQ(listLine(browser.listed().size(), "found"), c.line);
    }
}

TEST(ContentBrowser, SearchIgnoresAsciiLetterCaseBothWays) {
    Shelf shelf;
    RecordTable table = monsters(0, 0);
    table.records.emplace_back(TableType::Monsters, RecordKind::Monster, 0, "bear cub");
    table.records.emplace_back(TableType::Monsters, RecordKind::Monster, 1, "BEAR KING");
    table.records.emplace_back(TableType::Monsters, RecordKind::Monster, 2,
                               "B\xC3\x89"
                               "AR");
    shelf.workspace.index.tables.push_back(table);
    shelf.workspace.index.reindex();
    ContentBrowser browser(shelf.workspace);
    HeadlessGui gui;
    for (const char* text : {"BEAR", "bear", "bEaR"}) {
        browser.setSearch(text);
        gui.frame([&] { drawIn(browser); });
        ASSERT_EQ(browser.results().size(), 2u) << text;
        EXPECT_EQ(browser.results()[0].id, 0u);
        EXPECT_EQ(browser.results()[1].id, 1u);
    }
    browser.setSearch("");
    gui.frame([&] { drawIn(browser); });
    EXPECT_TRUE(browser.results().empty());
    EXPECT_TRUE(browser.listed().empty()); // the tree again
}

TEST(ContentBrowser, ChangedOnlyListsTheChangedRecordsNarrowedByTheSearch) {
    Shelf shelf;
    shelf.workspace.index.tables.push_back(monsters(10, 5)); // Ogre0..4, Wolf5..9
    shelf.workspace.index.reindex();
    const std::vector<RecordRef> changed = {{TableType::Monsters, RecordKind::Monster, 7},
                                            {TableType::Monsters, RecordKind::Monster, 2},
                                            {TableType::Monsters, RecordKind::Monster, 4}};
    ContentBrowser browser(shelf.workspace);
    browser.changedOnly = true;
    HeadlessGui gui;
    gui.frame([&] { drawIn(browser); });
    EXPECT_TRUE(browser.listed().empty()); // no provider
    shelf.workspace.changedRecords = [&] { return changed; };
    gui.frame([&] { drawIn(browser); });
    EXPECT_EQ(browser.listed(), changed); // the provider's order
    browser.setSearch("OGRE");
    gui.frame([&] { drawIn(browser); });
    EXPECT_EQ(browser.listed(), (std::vector<RecordRef>{changed[1], changed[2]}));
}

TEST(ContentBrowser, SetSearchCutsTo127BytesOnACharacterBoundary) {
    Shelf shelf;
    ContentBrowser browser(shelf.workspace);
    struct Case {
        std::string text;
        std::size_t kept;
    };
    const std::string e = "\xC3\xA9";        // two bytes
    const std::string euro = "\xE2\x82\xAC"; // three
    for (const Case& c :
         {Case{std::string(300, 'a'), 127}, Case{std::string(126, 'a') + e, 126}, Case{std::string(125, 'a') + e, 127},
          Case{std::string(125, 'a') + euro, 125}, Case{std::string(124, 'a') + euro + "b", 127}, Case{"short", 5}}) {
        browser.setSearch(c.text);
        EXPECT_EQ(browser.searchText().size(), c.kept) << c.text.size();
    }
}

TEST(ContentBrowser, ARecordSelectedElsewhereOpensItsGroupAndScrollsIntoViewOnce) {
    Shelf shelf;
    RecordTable table = monsters(3000, 0);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < table.records.size(); ++i)
        keys.push_back(i < 1000 ? "a" : "b");
    table.makeGroups(keys, false);
    shelf.workspace.index.tables.push_back(table);
    shelf.workspace.index.reindex();
    ContentBrowser browser(shelf.workspace);
    HeadlessGui gui;
    float scroll = -1;
    const auto body = [&] {
        drawIn(browser);
        if (ImGuiWindow* tree = ImGui::FindWindowByName("Content/tree_"))
            scroll = tree->Scroll.y;
    };
    gui.frame(body);
    const RecordRef key{TableType::Monsters, RecordKind::Monster, 2500};
    shelf.workspace.select(key);
    EXPECT_EQ(shelf.shown, std::vector<std::string>{"Record"});
    gui.frame(body);
    EXPECT_FALSE(shelf.workspace.selectionChanged); // a request lasts one frame
    gui.frame(body);
    gui.frame(body);
    ImGuiWindow* tree = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string(w->Name).find("tree") != std::string::npos)
            tree = w;
    ASSERT_NE(tree, nullptr);
    const float rowStep = std::lround(ImGui::GetFontSize() * 1.45) + ImGui::GetStyle().ItemSpacing.y;
    // Row 1500 of group "b" below two headings and group "a"'s closed node.
    EXPECT_GT(tree->Scroll.y, 1400 * rowStep);
    EXPECT_LT(tree->Scroll.y, 1600 * rowStep);
    const float kept = tree->Scroll.y;
    ImGui::SetScrollY(tree, 0);
    gui.frame(body);
    gui.frame(body);
    EXPECT_FLOAT_EQ(tree->Scroll.y, 0.0f); // not pulled back
    EXPECT_GT(kept, 0.0f);
}

TEST(ContentBrowser, ClickingARowOpensItAndAViewEntryShowsItsWindow) {
    Shelf shelf;
    ContentBrowser browser(shelf.workspace);
    browser.open(Record(TableType::Images, RecordKind::ImageView, 0, "video.bag"));
    browser.open(Record(TableType::Images, RecordKind::ImageView, 3, "Sprites"));
    EXPECT_EQ(shelf.shown, (std::vector<std::string>{"Images", "Sprites"}));
    EXPECT_FALSE(shelf.workspace.selection);

    shelf.workspace.index.tables.push_back(monsters(3, 0));
    shelf.workspace.index.reindex();
    HeadlessGui gui;
    const auto body = [&] { drawIn(browser); };
    browser.setSearch("wolf");
    gui.frame(body);
    // The second result row, under the search field and the count line.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float h = std::lround(ImGui::GetFontSize() * 1.45);
    const float top = ImGui::GetFrameHeight() /* title bar */ + style.WindowPadding.y + ImGui::GetFrameHeight() +
                      style.ItemSpacing.y + ImGui::GetTextLineHeight() + style.ItemSpacing.y;
    gui.click(ImVec2(200, top + h + style.ItemSpacing.y + h / 2), body);
    ASSERT_TRUE(shelf.workspace.selection);
    EXPECT_EQ(shelf.workspace.selection->id, 1u);
    EXPECT_EQ(shelf.shown.back(), "Record");
}

TEST(ContentBrowserRows, NamesLineUpAndALongDetailIsCutOnItsLeft) {
    const float h = 19;
    // A sound row's item starts after its play button and the gap.
    const RowLayout sound = rowLayout(10 + h + 4, 400, h, true, 50, 20);
    const RowLayout picture = rowLayout(10, 400, h, false, 50, 20);
    EXPECT_FLOAT_EQ(sound.nameX, picture.nameX);
    EXPECT_FLOAT_EQ(picture.detailX, 400 - 4 - 20); // a short detail sits at the right end
    const RowLayout longer = rowLayout(10, 400, h, false, 50, 1000);
    EXPECT_FLOAT_EQ(longer.detailX, longer.nameX + 50 + 12);
    EXPECT_FLOAT_EQ(longer.clipLeft, longer.nameX + 50 + 8); // never over the name
}

// The sound players on the dummy audio device.
struct Sounds : ::testing::Test {
    qor::testdata::TempFolder folder;
    Shelf shelf;
    void SetUp() override {
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        ASSERT_TRUE(SDL_Init(0));
        const auto wave = qor::testdata::squareWave(2205, 50, 8000);
        const auto files =
            qor::testdata::soundBagOf({{"one", 22050, wave}, {"two", 22050, wave}, {"Three", 22050, wave}});
        qor::writeFile(folder.path() / "Audio.bag", files.bag.data(), files.bag.size());
        qor::writeFile(folder.path() / "Audio.idx", files.index.data(), files.index.size());
        shelf.workspace.files.audio = std::make_shared<qor::audio::AudioBag>(
            folder.path() / "Audio.bag", folder.path() / "Audio.idx", folder.path() / "none");
        shelf.workspace.files.things.emplace();
        qor::things::SoundRecord sound;
        sound.name = "Swing";
        sound.samples = {"one.wav", "two.wav", "three.wav"};
        shelf.workspace.files.things->sounds.push_back(sound);
    }
    void TearDown() override {
        shelf.workspace.player.stop();
        SDL_Quit();
    }
    std::string status() const { return shelf.session.statusText; }
};

TEST_F(Sounds, AThingSoundPlaysItsFilesInTurnInAnyLetterCase) {
    std::vector<std::string> played;
    for (const char* name : {"Swing", "SWING", "swing", "sWiNg"}) {
        shelf.workspace.playSound(name);
        played.push_back(shelf.workspace.player.name());
    }
    EXPECT_EQ(played, (std::vector<std::string>{"Swing: one", "SWING: two", "swing: three", "sWiNg: one"}));
    shelf.workspace.playSound("Swin");
    EXPECT_EQ(status(), "thing.bin has no sound files for Swin.");
}

TEST_F(Sounds, SamplesAreFoundWithoutTheirExtensionInAnyCase) {
    shelf.workspace.playSample("THREE.wav");
    EXPECT_TRUE(shelf.workspace.player.playing());
    EXPECT_EQ(shelf.workspace.player.name(), "THREE.wav");
    shelf.workspace.playSample("four");
    EXPECT_EQ(status(), "Audio.bag has no sample named four.");
    shelf.workspace.files.audio.reset();
    shelf.workspace.playSample("one");
    EXPECT_EQ(status(), "No Audio.bag is open.");
    shelf.workspace.playSound("Swing");
    EXPECT_EQ(status(), "No thing.bin or Audio.bag to play it from.");
}

TEST_F(Sounds, AFileThatDoesNotDecodeLeavesThePlayerAlone) {
    shelf.workspace.playSample("one");
    ASSERT_TRUE(shelf.workspace.player.playing());
    qor::writeFile(folder.path() / "line.wav", "nope", 4);
    shelf.workspace.playFile(folder.path() / "line.wav");
    EXPECT_EQ(status().rfind("Can't decode line.wav: ", 0), 0u) << status();
    EXPECT_EQ(shelf.workspace.player.name(), "one");
    shelf.workspace.playFile(folder.path() / "gone.wav");
    EXPECT_EQ(status().rfind("Can't decode gone.wav: ", 0), 0u) << status();
}

TEST_F(Sounds, TheStripShowsOnlyWhilePlaying) {
    HeadlessGui gui;
    bool stripShown = false;
    const auto body = [&] {
        ImGui::Begin("Record");
        const float y = ImGui::GetCursorPosY();
        playingStrip(shelf.workspace);
        stripShown = ImGui::GetCursorPosY() > y;
        ImGui::End();
    };
    gui.frame(body);
    EXPECT_FALSE(stripShown);
    shelf.workspace.playSample("one");
    gui.frame(body);
    EXPECT_TRUE(stripShown);
    shelf.workspace.player.stop();
    gui.frame(body);
    EXPECT_FALSE(stripShown);
}

} // namespace

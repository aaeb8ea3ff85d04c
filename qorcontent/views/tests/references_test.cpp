// The references pane in Dear ImGui frames without a renderer.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/tests/drawn_text.h"
#include "qorcontent/views/workspace.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>

namespace {

using namespace videotools::gui;
using videotools::content::MapUsage;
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
    std::promise<MapUsage> scan;

    Shelf() {
        RecordTable things;
        things.kind = TableType::Things;
        things.title = "Things";
        for (const char* name : {"Barrel", "Bear", "Ogre", "Rock"})
            things.records.emplace_back(TableType::Things, RecordKind::Type,
                                        static_cast<std::uint32_t>(things.records.size()), name);
        workspace.index.tables.push_back(things);
        RecordTable monsters;
        monsters.kind = TableType::Monsters;
        monsters.title = "Monsters";
        monsters.records.emplace_back(TableType::Monsters, RecordKind::Monster, 0, "Ogre");
        monsters.records.emplace_back(TableType::Monsters, RecordKind::Monster, 1, "Imp");
        workspace.index.tables.push_back(monsters);
        RecordTable sets;
        sets.kind = TableType::SoundSets;
        sets.title = "Sound sets";
        sets.records.emplace_back(TableType::SoundSets, RecordKind::SoundSet, 0, "Ogre");
        workspace.index.tables.push_back(sets);
        workspace.index.reindex();
        workspace.mapUsage = scan.get_future().share();
    }
    void finish() {
        MapUsage usage;
        usage.maps = {"Arena", "Castle", "Forest"};
        usage.byType = {{"barrel", {0, 1, 2}}, {"ogre", {2}}};
        scan.set_value(usage);
    }
};

TEST(ReferencesPane, MapCountsAndTheirPlurals) {
    Shelf shelf;
    shelf.finish();
    ReferencesPane pane(shelf.workspace);
    HeadlessGui gui;
    struct Case {
        RecordRef key;
        std::string line;
    };
    for (const Case& c : {Case{{TableType::Things, RecordKind::Type, 0}, "used in 3 maps"},
                          Case{{TableType::Things, RecordKind::Type, 2}, "used in 1 map"},
                          Case{{TableType::Monsters, RecordKind::Monster, 0}, "used in 1 map"},
                          Case{{TableType::Monsters, RecordKind::Monster, 1}, "used in no map"},
                          Case{{TableType::Things, RecordKind::Type, 3}, "used in no map"}}) {
        shelf.workspace.selection = c.key;
        const std::string drawn = drawnText(gui, [&] { pane.draw(); });
        EXPECT_NE(drawn.find(c.line), std::string::npos) << c.line << ": " << drawn;
        if (c.line == "used in 1 map") {
            EXPECT_EQ(drawn.find("used in 1 maps"), std::string::npos);
        }
        EXPECT_NE(drawn.find("No links found."), std::string::npos);
    }
    // Another kind never shows maps, though its name is used.
    shelf.workspace.selection = RecordRef{TableType::SoundSets, RecordKind::SoundSet, 0};
    EXPECT_EQ(drawnText(gui, [&] { pane.draw(); }).find("map"), std::string::npos);
}

// Maps the scan could not read are counted under the usage line, used or not.
TEST(ReferencesPane, MapsThatCouldNotBeReadAreCounted) {
    for (const std::size_t failed : {std::size_t{0}, std::size_t{2}}) {
        Shelf shelf;
        MapUsage usage;
        usage.maps = {"Arena", "Broken", "Castle", "Cut"};
        usage.byType = {{"barrel", {0, 2}}};
        usage.failed = failed;
        shelf.scan.set_value(usage);
        ReferencesPane pane(shelf.workspace);
        HeadlessGui gui;
        for (const std::uint32_t record : {0u, 3u}) {
            shelf.workspace.selection = RecordRef{TableType::Things, RecordKind::Type, record};
            const std::string drawn = drawnText(gui, [&] { pane.draw(); });
            EXPECT_NE(drawn.find(record == 0 ? "used in 2 maps" : "used in no map"), std::string::npos) << drawn;
            EXPECT_EQ(drawn.find("2 of the 4 maps could not be read") != std::string::npos, failed == 2) << drawn;
        }
    }
}

TEST(ReferencesPane, WhileScanningSaysSoAndNothingSelectedDrawsNothing) {
    Shelf shelf;
    ReferencesPane pane(shelf.workspace);
    HeadlessGui gui;
    const std::string empty = drawnText(gui, [&] { pane.draw(); });
    EXPECT_EQ(empty.find_first_not_of(" \r\n"), std::string::npos) << empty;
    shelf.workspace.selection = RecordRef{TableType::Things, RecordKind::Type, 0};
    std::string drawn = drawnText(gui, [&] { pane.draw(); });
    EXPECT_NE(drawn.find("maps: looking through them..."), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("No links found."), std::string::npos);
    shelf.finish();
    drawn = drawnText(gui, [&] { pane.draw(); });
    EXPECT_NE(drawn.find("used in 3 maps"), std::string::npos) << drawn;
}

TEST(ReferencesPane, AScanThatFailedSaysWhyEveryFrame) {
    Shelf shelf;
    shelf.scan.set_exception(std::make_exception_ptr(std::runtime_error("out of memory")));
    ReferencesPane pane(shelf.workspace);
    HeadlessGui gui;
    shelf.workspace.selection = RecordRef{TableType::Things, RecordKind::Type, 0};
    for (int i = 0; i < 2; ++i) {
        const std::string drawn = drawnText(gui, [&] { pane.draw(); });
        EXPECT_NE(drawn.find("maps: couldn't read them (out of memory)"), std::string::npos) << drawn;
    }
    // No scan at all: no map line.
    shelf.workspace.mapUsage = {};
    EXPECT_EQ(drawnText(gui, [&] { pane.draw(); }).find("map"), std::string::npos);
}

TEST(ReferencesPane, OnTheFixtureFoundLinksAreClickableAndSelectTheirTarget) {
    qor::testdata::TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    CatalogView catalog{session};
    ImagesView images{session};
    Workspace workspace{session, catalog, images};
    workspace.files = videotools::content::GameFiles::load({folder.path(), {}, {}});
    workspace.index = videotools::content::RecordIndex::build(workspace.files);
    const auto ogre = workspace.index.find(RecordKind::Type, "Ogre");
    ASSERT_TRUE(ogre);
    workspace.selection = *ogre;
    ReferencesPane pane(workspace);
    HeadlessGui gui;
    const std::string drawn = drawnText(gui, [&] { pane.draw(); });
    ASSERT_FALSE(pane.links().empty());
    std::size_t found = 0;
    for (const auto& link : pane.links()) {
        EXPECT_NE(drawn.find(link.text), std::string::npos) << link.text;
        found += link.target ? 1 : 0;
    }
    ASSERT_GT(found, 0u);
    // The first found link's line: click it.
    std::size_t line = 0;
    while (!pane.links()[line].target)
        ++line;
    const RecordRef target = *pane.links()[line].target;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float y = ImGui::GetFrameHeight() + style.WindowPadding.y +
                    line * (ImGui::GetTextLineHeight() + style.ItemSpacing.y) + ImGui::GetTextLineHeight() / 2;
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(700, 500));
        ImGui::Begin("Record");
        pane.draw();
        ImGui::End();
    };
    gui.click(ImVec2(100, y), body);
    EXPECT_EQ(workspace.selection, target);
}

} // namespace

// The preview pane in Dear ImGui frames without a renderer.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/tests/drawn_text.h"
#include "qorcontent/views/workspace.h"

#include "qor/content/csf_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace videotools::gui;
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
};

TEST(PreviewPane, AStallCountsAsAQuarterSecondAndDelaysStretchEachPicture) {
    struct Case {
        double dt;
        std::int32_t delay;
        double pictures;
    };
    for (const Case& c : {Case{1.0, 0, 7.5}, Case{1.0, 2, 2.5}, Case{0.25, 0, 7.5}, Case{1.0 / 30, 0, 1.0},
                          Case{1.0 / 30, 2, 1.0 / 3}, Case{0.0, 0, 0.0}, Case{1.0 / 30, -3, 1.0}, Case{-1.0, 0, 0.0},
                          Case{-1e-9, 2, 0.0}, Case{std::nan(""), 0, 0.0}})
        EXPECT_NEAR(advancedPictures(c.dt, c.delay), c.pictures, 1e-9) << c.dt << " " << c.delay;
}

TEST(PreviewPane, OnePictureNamesItsImageAndSeveralGetPauseAndACounter) {
    Shelf shelf;
    PreviewPane pane(shelf.workspace);
    HeadlessGui gui;
    EXPECT_NE(drawnText(gui, [&] { pane.draw(0); }).find("Nothing selected."), std::string::npos);

    shelf.workspace.selection = RecordRef{TableType::Things, RecordKind::Floor, 0};
    gui.frame([&] {
        ImGui::Begin("Preview");
        pane.draw(0);
        ImGui::End();
    });
    pane.frames = {42};
    std::string drawn = drawnText(gui, [&] { pane.draw(1.0 / 30); });
    EXPECT_NE(drawn.find("video.bag #42"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("Pause"), std::string::npos);
    EXPECT_NE(drawn.find("Edit image"), std::string::npos);

    pane.frames = {7, 8, 9};
    pane.delay = 2; // three game frames a picture
    drawn = drawnText(gui, [&] { pane.draw(1.0 / 30); });
    EXPECT_NE(drawn.find("Pause"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("frame 1 of 3  \xC2\xB7  #7"), std::string::npos) << drawn;
    EXPECT_NEAR(pane.elapsed, 2.0 / 3, 1e-9);
    drawn = drawnText(gui, [&] { pane.draw(1.0 / 30); });
    EXPECT_NE(drawn.find("frame 2 of 3  \xC2\xB7  #8"), std::string::npos) << drawn;
    // A clock stepping back holds the picture.
    drawn = drawnText(gui, [&] { pane.draw(-5.0); });
    EXPECT_NEAR(pane.elapsed, 4.0 / 3, 1e-9);
    EXPECT_NE(drawn.find("frame 2 of 3  \xC2\xB7  #8"), std::string::npos) << drawn;
}

TEST(PreviewPane, ALabelShowsEachVariantUnderItsOwnHeading) {
    Shelf shelf;
    RecordTable table;
    table.kind = TableType::Strings;
    table.title = "Strings";
    table.records.emplace_back(TableType::Strings, RecordKind::String, 0, "Greeting");
    table.records.emplace_back(TableType::Strings, RecordKind::String, 1, "Farewell");
    shelf.workspace.index.tables.push_back(table);
    shelf.workspace.index.reindex();
    qor::content::CsfFile strings;
    qor::content::addCsfLabel(strings, "GREETING", u"Hello");
    strings.labels.back().entries.push_back(strings.labels.back().entries.front());
    qor::content::setCsfText(strings.labels.back().entries.back(), u"Hi  there");
    qor::content::addCsfLabel(strings, "Farewell", u"Bye");
    shelf.workspace.pack.stockStrings = strings;

    PreviewPane pane(shelf.workspace);
    HeadlessGui gui;
    shelf.workspace.selection = RecordRef{TableType::Strings, RecordKind::String, 0};
    std::string drawn = drawnText(gui, [&] { pane.draw(0); });
    EXPECT_EQ(pane.texts, (std::vector<std::string>{"Hello", "Hi there"}));
    EXPECT_NE(drawn.find("Variant 1"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Variant 2"), std::string::npos);
    EXPECT_EQ(drawn.find("Text"), std::string::npos);

    shelf.workspace.selection = RecordRef{TableType::Strings, RecordKind::String, 1};
    drawn = drawnText(gui, [&] { pane.draw(0); });
    EXPECT_EQ(pane.texts, std::vector<std::string>{"Bye"});
    EXPECT_NE(drawn.find("Text"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("Variant"), std::string::npos);
}

TEST(PreviewPane, ADialogLineHasPlayWithoutPictures) {
    Shelf shelf;
    shelf.workspace.files.dialogFiles = {"/nowhere/line.wav"};
    PreviewPane pane(shelf.workspace);
    HeadlessGui gui;
    shelf.workspace.selection = RecordRef{TableType::Dialog, RecordKind::File, 0};
    const std::string drawn = drawnText(gui, [&] { pane.draw(0); });
    EXPECT_TRUE(pane.frames.empty());
    EXPECT_EQ(countOf(drawn, "Play"), 1u) << drawn;
    shelf.workspace.selection = RecordRef{TableType::Dialog, RecordKind::File, 1}; // past the list
    EXPECT_EQ(countOf(drawnText(gui, [&] { pane.draw(0); }), "Play"), 0u);
}

} // namespace

namespace {

// A thing type whose catalog entry has an attack and an idle animation in
// eight directions: the preview plays the idle one facing south.
TEST(PreviewPane, AThingPlaysItsCatalogTracksStartingIdleFacingSouth) {
    Shelf shelf;
    videotools::CatalogEntry entry;
    entry.name = "Bat";
    entry.typeId = 5;
    for (const char* name : {"ATTACK", "IDLE"}) {
        videotools::Sequence sequence;
        sequence.name = name;
        sequence.frameDelay = 1;
        sequence.trackKind = videotools::TrackKind::Direction;
        for (const char* dir : {"NW", "N", "NE", "W", "E", "SW", "S", "SE"}) {
            const std::int32_t base = std::string(name) == "IDLE" ? 300 : 100;
            const std::int32_t at = static_cast<std::int32_t>(sequence.tracks.size()) * 10 + base;
            sequence.tracks.push_back({dir, {at, at + 1}, {}});
        }
        entry.sequences.push_back(sequence);
    }
    shelf.catalog.catalog.categories.resize(1);
    shelf.catalog.catalog.categories[0].entries.push_back(entry);
    std::vector<std::string> shown;
    shelf.workspace.showWindow = [&](const std::string& title) { shown.push_back(title); };

    PreviewPane pane(shelf.workspace);
    HeadlessGui gui;
    shelf.workspace.selection = RecordRef{TableType::Things, RecordKind::Type, 4};
    std::string drawn = drawnText(gui, [&] { pane.draw(0); });
    EXPECT_EQ(pane.thing, 4);
    EXPECT_EQ(pane.track, 1);
    EXPECT_EQ(pane.variant, 6);
    EXPECT_NE(drawn.find("IDLE"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("frame 1 of 2  \xC2\xB7  #360"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Open in Sprites"), std::string::npos);

    // "Open in Sprites": found by moving the mouse down the pane until it
    // hovers the button, then clicked.
    ImGuiID button = 0;
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(700, 500));
        ImGui::Begin("Record");
        pane.draw(0);
        button = ImGui::GetID("Open in Sprites");
        ImGui::End();
    };
    ImVec2 at(-1, -1);
    for (float y = 0; y < 500 && at.y < 0; y += 4) {
        ImGui::GetIO().AddMousePosEvent(40, y);
        gui.frame(body);
        gui.frame(body);
        if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame == button)
            at = ImVec2(40, y);
    }
    ASSERT_GE(at.y, 0) << "no Open in Sprites button";
    gui.click(at, body);
    ASSERT_NE(shelf.catalog.chosenEntry(), nullptr);
    EXPECT_EQ(shelf.catalog.chosenEntry()->name, "Bat");
    EXPECT_EQ(shown, std::vector<std::string>{"Sprites"});

    // Two game frames a picture: a thirtieth of a second is half a picture.
    pane.track = 0;
    pane.variant = 2;
    pane.elapsed = 0;
    drawn = drawnText(gui, [&] { pane.draw(1.0 / 30); });
    EXPECT_NEAR(pane.elapsed, 1.0, 1e-9);
    EXPECT_NE(drawn.find("frame 2 of 2  \xC2\xB7  #121"), std::string::npos) << drawn;

    // A type without a catalog entry keeps its own pictures and no button.
    shelf.workspace.selection = RecordRef{TableType::Things, RecordKind::Type, 9};
    drawn = drawnText(gui, [&] { pane.draw(0); });
    EXPECT_EQ(drawn.find("Open in Sprites"), std::string::npos);
}

} // namespace

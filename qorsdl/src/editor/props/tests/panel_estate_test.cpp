// The property steps on the fixture game's Estate, as a scripted editor run
// gives them, and the saved map read back.

#include "mapedit/document/read_document.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/props/property_panel.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

namespace qorsdl::props::testing {
namespace {

TEST(PanelOnEstate, TheTeamSetByStepsIsSavedWithTheCrate) {
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder game{"qor-props-estate"};
    qor::testdata::TempFolder user{"qor-props-estate-user"};
    qor::testdata::TempFolder maps{"qor-props-estate-maps"};
    qor::testdata::writeFixtureGame(game.path());
    const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    editor::EditorContext context;
    context.things = &things;
    context.gameFolder = game.path();
    context.mapsFolder = maps.path();
    context.userFolder = user.path();
    context.propertyPanel = [](MapEditor& e) { return std::make_unique<PropertyPanel>(e); };
    MapEditor e(std::move(context));
    ASSERT_TRUE(e.openMap(game.path() / "maps" / "Estate" / "Estate.map"));
    e.runStep("select-extent:4");
    std::vector<std::string> statuses;
    for (const char* step : {"prop:header.team=3", "prop:header.details=1", "prop:header.team=3"}) {
        e.runStep(step);
        statuses.push_back(e.statusText);
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"No field header.team", "Add header details", "Set Team of Crate"}));
    ASSERT_EQ(e.selection.objects.size(), 1u);
    e.runStep("select-extent:99");
    EXPECT_TRUE(e.selection.objects.empty());
    e.runStep("save-as:prop1");
    const std::filesystem::path saved = maps.path() / "prop1" / "prop1.map";
    ASSERT_TRUE(std::filesystem::exists(saved)) << e.problemText;
    const qor::mapedit::MapDocument back = qor::mapedit::loadDocument(saved, things);
    std::vector<std::uint8_t> teams;
    for (const auto& [id, o] : back.objects)
        if (o.header.extent == 4 && o.carrier == 0) {
            EXPECT_EQ(o.typeName, "Crate");
            ASSERT_TRUE(o.header.details);
            teams.push_back(o.header.details->team);
        }
    EXPECT_EQ(teams, (std::vector<std::uint8_t>{3}));
}

} // namespace
} // namespace qorsdl::props::testing

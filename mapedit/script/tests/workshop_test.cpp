// The fixture game's Workshop as the script panel meets it: the Pit's
// binding and the Ogre's events, the map's names, its compiled script read
// back into text that compiles to the same bytes, and the warning once the
// script no longer defines the Pit's function.
#include "mapedit/document/read_document.h"
#include "mapedit/script/document_script.h"
#include "mapedit/script/map_compile.h"
#include "mapedit/script/map_name_sets.h"
#include "mapedit/script/script_events.h"
#include "mapedit/script/tests/handler_names.h"
#include "script/object_file.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/workshop_map.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qor::mapedit {
namespace {

struct Workshop {
    testdata::TempFolder folder{"qor-workshop"};
    things::ThingDb things = testdata::fixtureThingDb();
    MapDocument doc;

    Workshop() {
        testdata::writeFixtureGame(folder.path());
        doc = loadDocument(folder / "maps" / "Workshop" / "Workshop.map", things, StockKeys(testdata::testKeyTable()));
    }
};

const Workshop& workshop() {
    static const Workshop w;
    return w;
}

std::uint32_t idOfExtent(const MapDocument& doc, std::uint32_t extent) {
    for (const auto& [id, o] : doc.objects)
        if (o.header.extent == extent)
            return id;
    ADD_FAILURE() << "no extent " << extent;
    return 0;
}

TEST(Workshop, HandlerRefsListThePitAndTheOgre) {
    const MapDocument& doc = workshop().doc;
    EXPECT_EQ(doc.info.gameTypes, 0u);
    const std::vector<HandlerRef> refs = handlerRefs(doc);
    const std::uint32_t pit = idOfExtent(doc, 10), ogre = idOfExtent(doc, 13), den = idOfExtent(doc, 14);
    std::vector<std::string> pitEvents, ogreEvents, denEvents;
    for (const HandlerRef& r : refs) {
        EXPECT_EQ(r.ownerKind, handlerOfObject);
        if (r.objectId == pit) {
            EXPECT_EQ(r.function, "OnPit");
            EXPECT_EQ(handlerPlace(r, doc), "Pit (extent 10): Stepped on");
        } else {
            EXPECT_EQ(r.function, "") << handlerPlace(r, doc);
        }
        (r.objectId == pit ? pitEvents : r.objectId == ogre ? ogreEvents : denEvents).push_back(r.event);
        EXPECT_TRUE(r.objectId == pit || r.objectId == ogre || r.objectId == den) << handlerPlace(r, doc);
    }
    EXPECT_EQ(pitEvents, (std::vector<std::string>{"Stepped on"}));
    EXPECT_EQ(ogreEvents,
              (std::vector<std::string>{"Enemy sighted", "Death", "Looking for enemy", "Change focus", "Is hit",
                                        "Retreat", "Collision", "Hear enemy", "End of waypoint", "Lost enemy"}));
    EXPECT_EQ(denEvents, (std::vector<std::string>{"Hurt", "Die", "Collide", "Spawn"}));
    EXPECT_EQ(scripttest::handlerFunctions(doc), (std::vector<std::string>{"OnPit"}));
}

TEST(Workshop, TheStrongboxIsAnObjectName) {
    const Workshop& w = workshop();
    script::NameLists sets;
    addMapNames(sets, w.doc, &w.things);
    ASSERT_EQ(sets[12]->entries.size(), 1u);
    const script::ValueSet::Entry& box = sets[12]->entries[0];
    EXPECT_EQ(box.name, "Strongbox");
    EXPECT_EQ(box.detail, "Chest");
    EXPECT_EQ(&w.things.types.at(static_cast<std::size_t>(box.value)), w.things.find("Chest"));
}

TEST(Workshop, ItsScriptReadsBackIntoTextThatCompilesToTheSameBytes) {
    const MapDocument& doc = workshop().doc;
    const DecompiledScript read = readDocumentScript(doc);
    EXPECT_TRUE(read.exact);
    for (const char* function : {"MapInitialize", "OnPit", "TestCount", "TestWrong"})
        EXPECT_NE(read.text.find(function), std::string::npos) << read.text;
    const script::CompileResult again = compileMapScript(doc, read.text, false);
    ASSERT_TRUE(again.program) << read.text;
    EXPECT_EQ(script::writeProgram(*again.program), doc.scriptObject.bytes);
    EXPECT_TRUE(compiledScriptEdit(doc, *again.program).ops.empty());

    const script::CompileResult source = compileMapScript(doc, testdata::kWorkshopScript, false);
    ASSERT_TRUE(source.program);
    EXPECT_EQ(script::writeProgram(*source.program), doc.scriptObject.bytes);
    for (const script::Problem& p : source.problems)
        ADD_FAILURE() << p.pos.line << ": " << p.message;
}

TEST(Workshop, WithoutOnPitThePitsHandlerIsFlagged) {
    const MapDocument& doc = workshop().doc;
    std::string source(testdata::kWorkshopScript);
    const std::string onPit = "void OnPit()\n{\n    count = count + 1;\n}\n";
    const std::size_t at = source.find(onPit);
    ASSERT_NE(at, std::string::npos);
    source.erase(at, onPit.size());
    const script::CompileResult r = compileMapScript(doc, source, false);
    ASSERT_TRUE(r.program);
    ASSERT_FALSE(r.problems.empty());
    EXPECT_EQ(r.problems[0].severity, script::Severity::Warning);
    EXPECT_EQ(r.problems[0].pos.line, 0u);
    EXPECT_EQ(r.problems[0].message,
              "Pit (extent 10): Stepped on names the function OnPit, which the script doesn't define");
}

} // namespace
} // namespace qor::mapedit

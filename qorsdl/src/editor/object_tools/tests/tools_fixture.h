#pragma once

// The object tools on a real map editor without a window: the fixture game's
// thing database and tables, a user folder of the test's own, a clock the
// test moves, and the log lines the editor wrote.

#include "mapedit/commands/object_records.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/object_tools/object_tools.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::objects::testing {

struct Tables {
    qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    qor::things::GameData gameData{"BaseHealth = 100\nBaseMana = 100\nBaseSpeed = 30000\n"};
    qor::things::ModifierDb modifiers{
        "WEAPON_DEFINITIONS\nEND\nARMOR_DEFINITIONS\nEND\n"
        "EFFECTIVENESS\nEND\nMATERIAL\nEND\nENCHANTMENT\nEND\n"};
};

inline Tables& tables() {
    static Tables t;
    return t;
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_GetLogOutputFunction(&oldLog, &oldLogData);
        SDL_SetLogOutputFunction(
            [](void* self, int, SDL_LogPriority, const char* message) {
                static_cast<ToolsTest*>(self)->logged.emplace_back(message);
            },
            this);
    }
    void TearDown() override {
        editor.reset();
        SDL_SetLogOutputFunction(oldLog, oldLogData);
    }

    // The editor on a fresh floored map; `automation` is a run without a
    // user folder of its own, which writes no user file; `things` another
    // thing database than the fixture game's.
    void open(bool automation = false, const qor::things::ThingDb* things = nullptr) {
        editor::EditorContext c;
        c.things = things ? things : &tables().things;
        c.mapsFolder = maps.path();
        c.userFolder = user.path();
        c.keepUserFiles = automation;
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
    void close() {
        editor.reset();
        tools = nullptr;
    }

    bool step(const std::string& text) { return tools->runStep(*editor, text); }
    std::uint64_t undoSteps() const { return editor->absolutePosition(); }
    const std::string& status() const { return editor->statusText; }
    bool wasLogged(const std::string& line) const {
        for (const std::string& l : logged)
            if (l == line)
                return true;
        return false;
    }
    std::vector<const qor::mapedit::DocObject*> objectsOf(const std::string& type) const {
        std::vector<const qor::mapedit::DocObject*> out;
        for (const auto& [id, o] : editor->document.objects)
            if (o.typeName == type)
                out.push_back(&o);
        return out;
    }
    // An item's owner is given header details first, as the inventory's own
    // edits give them: only those hold an inventory on the map.
    std::uint32_t add(const std::string& type, float x, float y, std::uint32_t carrier = 0) {
        if (carrier != 0) {
            const qor::mapedit::DocObject& owner = editor->document.objects.at(carrier);
            if (!owner.header.details) {
                EXPECT_TRUE(
                    editor->apply({"Details",
                                   {qor::mapedit::ReplaceObjectsOp{
                                       {{carrier, qor::mapedit::withHeaderDetails(
                                                      owner, tools->prototypes->defaultFlags(owner.typeName))}}}}}));
            }
        }
        qor::mapedit::DocObject o = tools->prototypes->newObject(type, x, y);
        o.carrier = carrier;
        const std::uint32_t id = editor->document.nextObjectId;
        EXPECT_TRUE(editor->apply({"Add " + type, {qor::mapedit::AddObjectsOp{{{id, std::move(o)}}}}}));
        return id;
    }
    void selectIds(std::vector<std::uint32_t> ids) {
        qor::mapedit::Selection s;
        s.objects.insert(ids.begin(), ids.end());
        editor->select(s);
    }
    // A press, then frames held at each point, then the release.
    void drag(std::vector<qor::mapedit::WorldPoint> points) {
        tools->mapInput(ObjectMouse{true, true, false}, true, false, points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i)
            tools->mapInput(ObjectMouse{false, true, false}, true, false, points[i].x, points[i].y);
        tools->mapInput(ObjectMouse{false, false, false}, true, false, points.back().x, points.back().y);
    }
    void click(float x, float y, bool alt = false) {
        tools->mapInput(ObjectMouse{true, true, alt}, true, false, x, y);
        tools->mapInput(ObjectMouse{false, false, alt}, true, false, x, y);
    }

    qor::testdata::TempFolder user{"qor-objects-user"};
    qor::testdata::TempFolder maps{"qor-objects-maps"};
    std::uint64_t ticks = 100000;
    std::unique_ptr<MapEditor> editor;
    ObjectTools* tools = nullptr;
    std::vector<std::string> logged;

private:
    SDL_LogOutputFunction oldLog = nullptr;
    void* oldLogData = nullptr;
};

} // namespace qorsdl::objects::testing

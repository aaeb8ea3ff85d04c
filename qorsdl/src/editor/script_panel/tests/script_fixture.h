#pragma once

// The script panel in a real map editor without a window: a small thing
// database, user and maps folders of the test's own, a clock the test
// moves, a fake session whose lock table the test sets, and the log lines
// the editor writes.

#include "mapedit/edits/apply_edit.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/script_panel/script_panel.h"
#include "script/compile.h"
#include "script/object_file.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qorsdl::script_panel::testing {

inline const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addType("Crate", {"CLASS = IMMOBILE"});
        b.addType("PlayerStart", {"CLASS = MARKER"});
        return b.parsed();
    }();
    return db;
}

// A member's side of a session as far as the editor asks: edits are taken
// and counted, the document changes only when the test says so.
struct FakeSession : editor::EditorSession {
    qor::mapedit::LockTable table;
    std::uint64_t counter = 0;
    int roleValue = 2;
    std::vector<qor::mapedit::Edit> sent;
    std::vector<qor::mapedit::ElementKey> takenOver;

    qor::mapedit::MapDocument* shown = nullptr;

    // The edit goes into the shown document at once, as a member's pending
    // edit does.
    std::optional<std::uint32_t> submit(const qor::mapedit::Edit& edit, qor::mapedit::Edit& inverse,
                                        std::string&) override {
        sent.push_back(edit);
        inverse = shown != nullptr ? qor::mapedit::apply(*shown, edit) : qor::mapedit::Edit{"inverse", {}};
        ++counter;
        return static_cast<std::uint32_t>(sent.size());
    }
    StepResult submitStep(const qor::mapedit::Edit&, const qor::mapedit::Edit&) override {
        return {true, false, {}, {}};
    }
    std::string memberName(std::uint32_t id) const override { return id == 0 ? "Hana" : "Ivo"; }
    int role() const override { return roleValue; }
    void takeOver(const qor::mapedit::ElementKey& key) override {
        takenOver.push_back(key);
        table.releaseAll(7);
        table.take(0, {key}, 0);
    }
    std::vector<bool> reloads;
    std::vector<std::array<float, 2>> playsFrom;
    void reloadSessionScript(bool hot) override { reloads.push_back(hot); }
    void playFrom(float x, float y) override { playsFrom.push_back({x, y}); }
    const qor::mapedit::LockTable& locks() const override { return table; }
    std::uint64_t changes() const override { return counter; }
};

// Every row the Problems window lists for the script, in its order: the
// last check's rows, then the rest.
inline std::vector<ScriptPanel::ProblemRow> problemRows(const ScriptPanel& panel) {
    std::vector<ScriptPanel::ProblemRow> rows = panel.checkRows();
    std::vector<ScriptPanel::ProblemRow> rest = panel.otherRows();
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

inline std::vector<std::uint8_t> compiledBytes(std::string_view source, bool objectVariables = false) {
    qor::script::CompileOptions options;
    options.allowObjectVariables = objectVariables;
    const qor::script::CompileResult r = qor::script::compile(source, options);
    EXPECT_TRUE(r.program.has_value()) << source;
    return r.program ? qor::script::writeProgram(*r.program) : std::vector<std::uint8_t>{};
}

class ScriptPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        SDL_GetLogOutputFunction(&oldLog, &oldLogData);
        SDL_SetLogOutputFunction(
            [](void* self, int, SDL_LogPriority, const char* message) {
                static_cast<ScriptPanelTest*>(self)->logged.emplace_back(message);
            },
            this);
        open();
    }
    void TearDown() override {
        editor.reset();
        SDL_SetLogOutputFunction(oldLog, oldLogData);
    }

    editor::EditorContext context() {
        editor::EditorContext c;
        c.things = &things();
        c.mapsFolder = maps.path();
        c.userFolder = user.path();
        c.playTestFolder = user.path() / "tests";
        c.clock = [this] { return ticks; };
        c.scriptPanel = [](MapEditor& e) { return std::make_unique<ScriptPanel>(e); };
        return c;
    }
    // A fresh editor on a new map without floor or objects.
    void open(editor::EditorContext c) {
        editor.reset();
        editor = std::make_unique<MapEditor>(std::move(c));
        MapEditor::NewMapOptions bare = editor->newMapOptions;
        bare.flooredSize = 0;
        bare.startInMiddle = false;
        editor->newMap(bare);
        panel = static_cast<ScriptPanel*>(editor->scriptPanel.get());
    }
    void open() { open(context()); }

    // Joins the fake session and loads the document as a snapshot would.
    void joinSession() {
        editor->session = &session;
        session.shown = &editor->document;
        editor->ownEditorId = 7;
        panel->loadDocumentScript();
    }
    // Another member holds the script in this editor's lock table.
    void heldBy(std::uint32_t id) { editor->lockTable.take(id, {qor::mapedit::wholeScriptKey()}, ticks); }

    // The user types: the code editor's text changes and the panel hears.
    void type(const std::string& text) {
        panel->source.setText(text, true);
        panel->noteTyping();
    }
    void wait(std::uint64_t ms) {
        ticks += ms;
        panel->update();
    }
    const std::optional<std::string>& documentSource() const { return editor->document.scriptSource; }
    std::uint64_t steps() const { return editor->absolutePosition(); }
    bool loggedLine(const std::string& text) const {
        for (const auto& line : logged)
            if (line == "map editor: " + text)
                return true;
        return false;
    }

    qor::testdata::TempFolder user{"qor-script-user"};
    qor::testdata::TempFolder maps{"qor-script-maps"};
    std::uint64_t ticks = 100000;
    std::unique_ptr<MapEditor> editor;
    ScriptPanel* panel = nullptr;
    FakeSession session;
    std::vector<std::string> logged;
    SDL_LogOutputFunction oldLog = nullptr;
    void* oldLogData = nullptr;
};

} // namespace qorsdl::script_panel::testing

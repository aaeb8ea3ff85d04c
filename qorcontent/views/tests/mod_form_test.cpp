// The record panel's mod form: a mod folder's pack parts and game mode, and
// the test launch of a stand-in game program that writes its arguments.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/views/tests/record_panel_fixture.h"

#include "qor/core/files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace videotools::gui;
using videotools::content::RecordKind;
using videotools::content::RecordRef;
using videotools::content::RecordTable;
using videotools::content::TableType;
namespace fs = std::filesystem;

std::vector<std::string> linesOf(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct ModForm : RecordPanelTest {
    fs::path program = folder.path() / "program";
    fs::path mods = program / "mods";
    fs::path args = folder.path() / "args.txt";
    RecordRef shown;
    std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(780, 580));
        ImGui::Begin("Record");
        panel.modForm(shown);
        ImGui::End();
    };

    void SetUp() override {
        put(program / RecordPanel::gameProgramName(), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() + "'\n");
        fs::permissions(program / RecordPanel::gameProgramName(), fs::perms::owner_all);
        put(mods / "plain" / "readme.txt", "just files");
        put(mods / "moded" / "MODE.JSON",
            R"({"api": 1, "id": "zoo", "name": "Zoo", "description": "d", "players": [1, 8]})");
        put(mods / "badmode" / "mode.json", "{ not json");
        put(mods / "packed" / "content" / "thing.patch", "Bear\nEND\n");
        fs::create_directories(mods / "packed" / "content" / "audio");
        w.files.dirs.gameDir = folder.path() / "game";
        RecordTable table;
        table.kind = TableType::Mods;
        table.title = "Mods";
        for (const char* name : {"plain", "moded", "badmode", "packed"}) {
            table.records.emplace_back(TableType::Mods, RecordKind::File,
                                       static_cast<std::uint32_t>(w.files.mods.size()), name);
            w.files.mods.push_back(mods / name);
        }
        w.files.maps = {folder.path() / "game" / "maps" / "Arena1" / "Arena1.map"};
        w.index.tables.push_back(table);
        w.index.reindex();
        panel.programFolder = program;
    }
    std::string show(std::uint32_t id) {
        shown = RecordRef{TableType::Mods, RecordKind::File, id};
        return loggedText(gui, body);
    }
    void launch() {
        fs::remove(args);
        gui.frame([&] {
            ImGui::ActivateItemByID(ImHashStr("Test launch", 0, ImGui::FindWindowByName("Record")->ID));
            body();
        });
        for (int i = 0; i < 3; ++i)
            gui.frame(body);
    }
    std::vector<std::string> waitForArguments() {
        for (int i = 0; i < 200 && !fs::exists(args); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return linesOf(args);
    }
};

TEST_F(ModForm, AModWithoutAModeLaunchesADeathmatchOnEstateKeptToThisComputer) {
    const std::string text = show(0);
    EXPECT_NE(text.find("Content pack: none"), std::string::npos) << text;
    EXPECT_EQ(text.find("Edit it"), std::string::npos);
    EXPECT_NE(text.find("Game mode: none"), std::string::npos);
    EXPECT_EQ(text.find("mode.json"), std::string::npos);
    EXPECT_EQ(panel.testMap, "Estate");
    EXPECT_NE(text.find("Estate"), std::string::npos);
    launch();
    const std::vector<std::string> got = waitForArguments();
    const std::vector<std::string> expected = {"--game-dir",     (folder.path() / "game").string(),
                                               "--host",         "Estate",
                                               "--host-port",    "0",
                                               "--private-test", "--host-loopback",
                                               "--no-lan",       "--no-zirv"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(session.statusText,
              std::string("Started ") + RecordPanel::gameProgramName() + " hosting Estate (this computer only).");
    // The child ended: the next frames reap it.
    for (int i = 0; i < 100 && panel.runningTests() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        panel.reapTests();
    }
    EXPECT_EQ(panel.runningTests(), 0u);
}

TEST_F(ModForm, AModesIdIsQuotedAndPassedLast) {
    const std::string text = show(1);
    EXPECT_NE(text.find("Game mode: \"zoo\""), std::string::npos) << text;
    EXPECT_NE(text.find("mode.json"), std::string::npos);
    EXPECT_EQ(panel.editor.shown.filename(), "MODE.JSON");
    launch();
    const std::vector<std::string> got = waitForArguments();
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[6], "--private-test");
    EXPECT_EQ(got[10], "--host-mod");
    EXPECT_EQ(got[11], "zoo");
    EXPECT_EQ(RecordPanel::testArguments("g", "Estate", "zoo").size() + 1, 13u);
    EXPECT_EQ(RecordPanel::testArguments("g", "Estate", "").size() + 1, 11u);
}

TEST_F(ModForm, AnUnreadableModeOrAModElsewhereDisablesTheLaunch) {
    const std::string bad = show(2);
    EXPECT_NE(bad.find("Game mode: mode.json (QoR Core won't list it as it is)"), std::string::npos) << bad;
    launch();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(args));

    // The program folder holds no mods folder of this mod: the second warning.
    panel.programFolder = folder.path() / "elsewhere";
    put(panel.programFolder / RecordPanel::gameProgramName(), "#!/bin/sh\n");
    std::string text = show(0);
    EXPECT_NE(text.find("reads the mods folder beside it"), std::string::npos) << text;
    launch();
    EXPECT_EQ(panel.runningTests(), 0u);
    // No program at all: the first.
    panel.programFolder = folder.path() / "empty";
    text = show(0);
    EXPECT_NE(text.find("isn't beside this program"), std::string::npos) << text;

    // The mods folder reached through a link counts as the same folder.
    const fs::path linked = folder.path() / "linked";
    fs::create_directories(linked);
    put(linked / RecordPanel::gameProgramName(), "#!/bin/sh\n");
    fs::create_directory_symlink(mods, linked / "mods");
    panel.programFolder = linked;
    text = show(0);
    EXPECT_EQ(text.find("reads the mods folder beside it"), std::string::npos) << text;
    EXPECT_EQ(text.find("isn't beside this program"), std::string::npos);
}

TEST_F(ModForm, APacksPartsAreListedAndEditItPicksIt) {
    const std::string text = show(3);
    EXPECT_NE(text.find("Content pack: thing.patch, audio\\"), std::string::npos) << text;
    gui.frame([&] {
        ImGui::ActivateItemByID(ImHashStr("Edit it", 0, ImGui::FindWindowByName("Record")->ID));
        body();
    });
    for (int i = 0; i < 3; ++i)
        gui.frame(body);
    EXPECT_EQ(settings.packId, "packed");
    EXPECT_EQ(session.statusText, "Pick it at the top (Pack) to edit it: packed");
}

} // namespace

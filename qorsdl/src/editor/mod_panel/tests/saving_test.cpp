// Saving the open mod (mode.json and the changed tabs, the session, a
// running test's reload, the preview) and exporting it as a zip.

#include "qorsdl/src/editor/mod_panel/tests/mod_panel_fixture.h"

#include "qor/json/json_reader.h"

#include <cstring>
#include <fstream>

namespace qorsdl::mods::testing {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The entries of a zip of stored entries, by name, in their order.
std::vector<std::pair<std::string, std::string>> unzip(const fs::path& path) {
    const std::string bytes = readText(path);
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    const auto u16 = [&](std::size_t p) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[p])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[p + 1])) << 8;
    };
    const auto u32 = [&](std::size_t p) { return u16(p) | u16(p + 2) << 16; };
    while (at + 30 <= bytes.size() && u32(at) == 0x04034b50) {
        const std::uint32_t size = u32(at + 18);
        const std::uint32_t nameLength = u16(at + 26), extra = u16(at + 28);
        const std::string name = bytes.substr(at + 30, nameLength);
        out.emplace_back(name, bytes.substr(at + 30 + nameLength + extra, size));
        at += 30 + nameLength + extra + size;
    }
    return out;
}

std::vector<std::string> names(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.first);
    return out;
}

class SavingTest : public ModPanelTest {
protected:
    void SetUp() override {
        ModPanelTest::SetUp();
        step("mod-new:p,P");
        ASSERT_TRUE(panel->modOpen());
        ASSERT_EQ(panel->tabs.size(), 2u);
    }
    ModPanel::CodeTab& tab(const std::string& name) {
        for (auto& t : panel->tabs)
            if (t->name == name)
                return *t;
        ADD_FAILURE() << "no tab " << name;
        return *panel->tabs.front();
    }
    void edit(const std::string& name, const std::string& text) {
        ModPanel::CodeTab& t = tab(name);
        t.editor.setText(text);
        t.dirty = t.editor.text() != t.savedText;
    }
};

TEST_F(SavingTest, AnUnchangedModWritesNothingButStillRefreshesAndReports) {
    const std::string before = readText(mods / "p/mode.json");
    fs::last_write_time(mods / "p/mode.json", fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto stamp = fs::last_write_time(mods / "p/mode.json");
    mods.write("p/extra.luau", "return 1\n");
    const std::uint64_t requests = panel->analysisRequests;
    panel->analysisDue = ticks + 600;
    EXPECT_TRUE(panel->save());
    EXPECT_EQ(editor->statusText, "Mod p saved");
    EXPECT_EQ(fs::last_write_time(mods / "p/mode.json"), stamp);
    EXPECT_EQ(readText(mods / "p/mode.json"), before);
    EXPECT_GT(panel->analysisRequests, requests);
    EXPECT_EQ(panel->analysisDue, 0u);
    EXPECT_TRUE(
        std::any_of(panel->files.begin(), panel->files.end(), [](const auto& f) { return f.name == "extra.luau"; }));
}

TEST_F(SavingTest, TheFormAndChangedTabsAreWrittenAndATabChangedBackIsNot) {
    panel->description.name = "Renamed";
    edit("server/main.luau", "return { changed = true }\n");
    const std::string ui = tab("ui/main.luau").savedText;
    edit("ui/main.luau", ui + "x");
    edit("ui/main.luau", ui);
    fs::remove(mods / "p/ui/main.luau");
    EXPECT_TRUE(panel->save());
    EXPECT_EQ(panel->baseline, panel->description);
    const auto document = qor::json::parse(readText(mods / "p/mode.json"));
    EXPECT_EQ(qor::mapedit::stringOr(document, "name", ""), "Renamed");
    EXPECT_EQ(readText(mods / "p/server/main.luau"), "return { changed = true }\n");
    EXPECT_FALSE(tab("server/main.luau").dirty);
    // Clean again by hand: never written.
    EXPECT_FALSE(fs::exists(mods / "p/ui/main.luau"));
    EXPECT_FALSE(panel->hasUnsavedChanges());
}

TEST_F(SavingTest, AFailedPartIsReportedAndStaysUnsavedWhileTheRestIsSaved) {
    panel->description.mapPrefix = "x";
    edit("server/main.luau", "return 2\n");
    EXPECT_FALSE(panel->save());
    EXPECT_EQ(editor->problemText.rfind("The mod's mode.json isn't saved: its map prefix x: ", 0), 0u)
        << editor->problemText;
    EXPECT_EQ(editor->problemText.back(), '.');
    EXPECT_NE(panel->description, panel->baseline);
    EXPECT_EQ(readText(mods / "p/server/main.luau"), "return 2\n");
    EXPECT_NE(editor->statusText, "Mod p saved");

    // A file that can't be written: a folder stands in its place.
    panel->description = panel->baseline;
    edit("ui/main.luau", "return 3\n");
    fs::remove(mods / "p/ui/main.luau");
    fs::create_directories(mods / "p/ui/main.luau/in");
    editor->problemText.clear();
    EXPECT_FALSE(panel->save());
    EXPECT_EQ(editor->problemText.rfind("The mod's ui/main.luau can't be saved:\n", 0), 0u) << editor->problemText;
    EXPECT_TRUE(tab("ui/main.luau").dirty);
}

TEST(SavingFiles, OnlyNamesUnderUiAreUiFiles) {
    const std::pair<const char*, bool> cases[] = {
        {"ui/main.luau", true},   {"ui/x", true}, {"u/x.luau", false},
        {"server/x.luau", false}, {"ui", false},  {"uix/a", false},
    };
    for (const auto& [name, ui] : cases)
        EXPECT_EQ(ModPanel::isUiFile(name), ui) << name;
}

TEST_F(SavingTest, ARunningTestReloadsWhenAFileWasSaved) {
    std::vector<std::string> commands;
    std::function<void(const std::vector<std::string>&)> reply;
    bool running = true;
    editor->context.playTestRunning = [&] { return running; };
    editor->context.hostCommand = [&](const std::string& line, auto answer) {
        commands.push_back(line);
        reply = std::move(answer);
    };
    std::vector<std::string> printed;
    editor->context.printToConsole = [&](const std::string& line) { printed.push_back(line); };
    panel->playing = true;
    // Nothing but an unchanged form: nothing is sent.
    EXPECT_TRUE(panel->save());
    EXPECT_TRUE(commands.empty());
    edit("ui/main.luau", "return {}\n");
    EXPECT_TRUE(panel->save());
    EXPECT_EQ(commands, (std::vector<std::string>{"mode reload keep"}));
    EXPECT_EQ(panel->playNote, "reloading the running mode...");
    EXPECT_EQ(editor->statusText, "Mod p saved; reloading the running mode...");
    reply({});
    EXPECT_EQ(editor->statusText, "the running mode didn't answer the reload");
    EXPECT_EQ(printed, (std::vector<std::string>{"the running mode didn't answer the reload"}));
    edit("server/main.luau", "return {}\n");
    panel->save();
    reply({"mode reloaded", "more"});
    EXPECT_EQ(panel->playNote, "mode reloaded");
    // A test that ended: the frame forgets it and saves send nothing.
    running = false;
    frame();
    EXPECT_FALSE(panel->playing);
    edit("server/main.luau", "return 5\n");
    panel->save();
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(SavingTest, SavingAUiFileReloadsALoadedPreviewOnly) {
    edit("ui/main.luau", "local ui = {} return ui\n");
    panel->save();
    EXPECT_FALSE(panel->previewLoaded);
    panel->reloadPreview();
    panel->previewLog.push_back("marker");
    edit("server/main.luau", "return {}\n");
    panel->save();
    EXPECT_EQ(panel->previewLog.back(), "marker");
    edit("ui/main.luau", "local ui = {} return ui -- again\n");
    panel->save();
    EXPECT_TRUE(panel->previewLoaded);
    EXPECT_TRUE(std::find(panel->previewLog.begin(), panel->previewLog.end(), "marker") == panel->previewLog.end());
}

TEST_F(SavingTest, TheSessionsModSendsWhatWasWritten) {
    panel->sessionMod = true;
    panel->description.name = "Shared";
    edit("server/main.luau", "return 9\n");
    EXPECT_TRUE(panel->save());
    EXPECT_EQ(session.sent, (std::vector<std::string>{"save mode.json", "save server/main.luau"}));
}

class ExportTest : public SavingTest {
protected:
    qor::testdata::TempFolder out{"qor-modpanel-export"};
};

TEST_F(ExportTest, TheZipHoldsTheModUnderItsFolderNameByteForByte) {
    fs::create_directories(mods / "p/empty");
    mods.write("p/assets/blob.bin", std::string("\0\x01\xff zip", 7));
    EXPECT_TRUE(step("mod-export:" + (out / "p.zip").string()));
    EXPECT_EQ(editor->statusText.rfind("Exported p (", 0), 0u) << editor->statusText;
    EXPECT_NE(editor->statusText.find(": unzip it into the mods folder of the qorcore it is played with"),
              std::string::npos);
    // The folder named is the one the mod was made in, not a guess.
    EXPECT_NE(editor->statusText.find("as p was made in " + mods.path().string() + " here"), std::string::npos)
        << editor->statusText;
    EXPECT_EQ(editor->statusText.find("beside the program"), std::string::npos);
    const auto entries = unzip(out / "p.zip");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().first, "p/");
    EXPECT_NE(editor->statusText.find("(" + std::to_string(entries.size()) + " entries)"), std::string::npos);
    const auto listed = names(entries);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "p/empty/"), listed.end());
    for (const auto& [name, data] : entries) {
        if (name.back() != '/') {
            EXPECT_EQ(data, readText(mods / name)) << name;
        }
    }
    EXPECT_FALSE(fs::exists(out / "p.zip.saving"));

    // A mod of mode.json alone: two entries.
    writeMod("bare", R"j({"api": 1, "id": "bare", "name": "Bare"})j");
    ASSERT_TRUE(panel->openMod(mods / "bare"));
    EXPECT_TRUE(panel->exportZip(out / "bare.zip"));
    EXPECT_EQ(names(unzip(out / "bare.zip")), (std::vector<std::string>{"bare/", "bare/mode.json"}));
}

TEST_F(ExportTest, SixtyFourMebibytesAreTheMost) {
    writeMod("big", R"j({"api": 1, "id": "big", "name": "Big"})j");
    const std::uint64_t manifest = fs::file_size(mods / "big/mode.json");
    mods.write("big/blob.bin", "");
    fs::resize_file(mods / "big/blob.bin", 67108864 - manifest);
    ASSERT_TRUE(panel->openMod(mods / "big"));
    EXPECT_TRUE(panel->exportZip(out / "big.zip")) << editor->problemText;
    fs::resize_file(mods / "big/blob.bin", 67108864 - manifest + 1);
    EXPECT_FALSE(panel->exportZip(out / "big2.zip"));
    EXPECT_EQ(editor->problemText, "The mod is over 64 MB: not exported.");
    EXPECT_FALSE(fs::exists(out / "big2.zip"));
}

TEST_F(ExportTest, TheDialogsAnswerGetsZipOnlyWithoutAnExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain.zip"}, {"kept.tar", "kept.tar"}, {"dot.", "dot.zip"}, {"done.zip", "done.zip"}};
    for (const auto& [chosen, written] : cases) {
        panel->exportResult->path = (out / chosen).string();
        frame();
        EXPECT_TRUE(fs::exists(out / written)) << chosen;
    }
    // No answer, or an answer without a mod: nothing.
    frame();
    panel->closeMod();
    panel->exportResult->path = (out / "late").string();
    frame();
    EXPECT_FALSE(fs::exists(out / "late.zip"));
}

TEST_F(ExportTest, AFileNoModMayNameStopsTheExportWithoutATarget) {
    mods.write("p/odd?.luau", "return 1\n");
    EXPECT_FALSE(panel->exportZip(out / "p.zip"));
    EXPECT_EQ(editor->problemText, "The mod can't be exported:\nodd?.luau isn't a path inside the mod");
    EXPECT_FALSE(fs::exists(out / "p.zip"));
    EXPECT_FALSE(fs::exists(out / "p.zip.saving"));
}

TEST_F(ExportTest, AnUnwritableTargetIsReportedAndLeavesNothing) {
    const fs::path target = out / "missing/folder/p.zip";
    EXPECT_FALSE(panel->exportZip(target));
    EXPECT_EQ(editor->problemText, "The mod can't be exported:\ncan't write " + target.string());
    EXPECT_FALSE(fs::exists(target.string() + ".saving"));
}

} // namespace
} // namespace qorsdl::mods::testing

#include "editor_fixture.h"

#include "mapedit/base/recovery_copies.h"
#include "mapedit/document/map_names.h"
#include "qor/core/files.h"
#include "qor/map/map_file.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace qorsdl::editor::testing {
namespace {

using qor::mapedit::EditorSettings;
using qor::mapedit::findRecoveryCopy;
using qor::mapedit::RecoveryCopy;
using qor::mapedit::removeRecoveryCopy;
using qor::mapedit::writeRecoveryCopy;

namespace fs = std::filesystem;

TEST_F(EditorTest, OpensMapsAndCompressedCopiesByTheirExtensionInAnyCase) {
    const fs::path saved = savedMap("mine");
    fs::copy_file(fs::path(saved).replace_extension(".qxz"), maps.path() / "mine" / "COPY.QXZ");
    fs::copy_file(saved, maps.path() / "mine" / "back.bak");
    for (const char* name : {"mine.map", "COPY.QXZ", "back.bak"}) {
        SCOPED_TRACE(name);
        MapEditor& e = open();
        const fs::path path = maps.path() / "mine" / name;
        ASSERT_TRUE(e.openMap(path)) << e.problemText;
        EXPECT_EQ(e.document.objects.size(), 1u);
        EXPECT_EQ(e.mapPath, path);
        EXPECT_FALSE(e.hasUnsavedChanges());
        EXPECT_EQ(e.settings.recent.front(), path.string());
    }
    // Its sidecar came along with the map it was saved with.
    EXPECT_EQ(editor->sidecar.origin, "back");
    open().openMap(saved);
    EXPECT_EQ(editor->sidecar.revision, 1u);
    EXPECT_EQ(editor->statusText, "Opened " + saved.string());
    EXPECT_EQ(editor->windowTitle(), "mine - QoR Core Map Editor");
}

TEST_F(EditorTest, ABrokenSidecarIsIgnoredAndAMissingOneDefaulted) {
    const fs::path saved = savedMap("mine");
    maps.write("mine/mine.qxe", "{ not json");
    MapEditor& e = open();
    ASSERT_TRUE(e.openMap(saved));
    EXPECT_EQ(e.sidecar.revision, 0u);
    EXPECT_EQ(e.sidecar.formatVersion, 1);
    EXPECT_EQ(e.sidecar.origin, "mine");
    fs::remove(maps.path() / "mine" / "mine.qxe");
    ASSERT_TRUE(e.openMap(saved));
    EXPECT_EQ(e.sidecar.origin, "mine");
    EXPECT_EQ(e.sidecar.revision, 0u);
}

// SDL's log lines while it lives.
struct LogLines {
    LogLines() {
        SDL_GetLogOutputFunction(&old, &oldData);
        SDL_SetLogOutputFunction([](void* self, int, SDL_LogPriority,
                                    const char* message) { static_cast<LogLines*>(self)->lines.emplace_back(message); },
                                 this);
    }
    ~LogLines() { SDL_SetLogOutputFunction(old, oldData); }
    bool has(const std::string& part) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::vector<std::string> lines;
    SDL_LogOutputFunction old = nullptr;
    void* oldData = nullptr;
};

TEST_F(EditorTest, ASidecarOfGigabytesOrOneThatNeverEndsIsIgnoredAtOnce) {
    const fs::path saved = savedMap("mine");
    const fs::path sidecar = maps.path() / "mine" / "mine.qxe";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo);
        fs::remove(sidecar);
        if (fifo) {
            ASSERT_EQ(::mkfifo(sidecar.c_str(), 0600), 0);
        } else {
            maps.write("mine/mine.qxe", "");
            fs::resize_file(sidecar, std::uint64_t{3} << 30); // sparse
        }
        LogLines log;
        MapEditor& e = open();
        ASSERT_TRUE(e.openMap(saved)) << e.problemText;
        EXPECT_EQ(e.sidecar.revision, 0u);
        EXPECT_EQ(e.sidecar.origin, "mine");
        EXPECT_TRUE(log.has("map editor: Sidecar ignored: " +
                            std::string(fifo ? "cannot open " + sidecar.string() + " (not a regular file)"
                                             : "cannot read " + sidecar.string() + " (more than 64 MiB)")))
            << (log.lines.empty() ? "" : log.lines.back());
    }
}

TEST_F(EditorTest, AFailedOpenLeavesTheWorkAsItWas) {
    MapEditor& e = open();
    e.apply(addObject(e.document));
    e.mapName = "keep";
    const std::vector<std::uint8_t> noise = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::vector<std::uint8_t> tooBig = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    struct Case {
        fs::path path;
        const char* reason;
    };
    // Sparse: gigabytes on paper, refused by their size before a byte is read.
    for (const char* name : {"huge.map", "huge.qxz"})
        fs::resize_file(maps.write(name, ""), std::uint64_t{3} << 30);
    for (const Case& k :
         {Case{maps.write("noise.map", noise), ""}, Case{maps.write("short.qxz", "abc"), "not a .qxz map"},
          Case{maps.write("big.qxz", tooBig), ""}, Case{maps.path() / "missing.map", ""},
          Case{maps.path() / "huge.map", "(more than 64 MiB)"}, Case{maps.path() / "huge.qxz", "(more than 64 MiB)"}}) {
        SCOPED_TRACE(k.path.string());
        EXPECT_FALSE(e.openMap(k.path));
        EXPECT_EQ(e.problemText.rfind("Can't open " + k.path.string() + ":\n", 0), 0u) << e.problemText;
        EXPECT_EQ(e.statusText.rfind("Open failed: ", 0), 0u);
        EXPECT_NE(e.problemText.find(k.reason), std::string::npos) << e.problemText;
        EXPECT_EQ(e.document.objects.size(), 1u);
        EXPECT_EQ(e.history.position, 1u);
        EXPECT_EQ(e.mapName, "keep");
        EXPECT_TRUE(e.hasUnsavedChanges());
    }
}

TEST_F(EditorTest, AFileChosenInTheSystemDialogAsksAboutUnsavedEditsFirst) {
    const fs::path saved = savedMap("mine");
    MapEditor& e = open();
    e.apply(addObject(e.document));
    e.openMapDialog = true;
    {
        std::lock_guard lock(e.browseResult->mutex);
        e.browseResult->path = saved.string();
    }
    e.frame();
    EXPECT_FALSE(e.openMapDialog);
    EXPECT_TRUE(e.unsavedDialogRequested);
    EXPECT_EQ(e.pendingKind, MapEditor::Pending::OpenMap);
    EXPECT_TRUE(e.mapPath.empty());
    e.pendingAction();
    EXPECT_EQ(e.mapPath, saved);
}

TEST_F(EditorTest, OpeningNamesWhatSaveWillAsk) {
    const fs::path longName = savedMap("longname");
    fs::rename(longName, maps.path() / "longname" / "muchtoolong.map");
    MapEditor& e = open();
    ASSERT_TRUE(e.openMap(maps.path() / "longname" / "muchtoolong.map"));
    EXPECT_EQ(e.statusText, "Opened " + (maps.path() / "longname" / "muchtoolong.map").string() +
                                " (its name doesn't fit the game's 8 characters: Save asks for a new one)");
    EXPECT_TRUE(e.needsSaveAs());

    fs::copy_file(maps.path() / "longname" / "muchtoolong.map", maps.path() / "Estate.map");
    ASSERT_TRUE(e.openMap(maps.path() / "Estate.map"));
    EXPECT_EQ(e.statusText,
              "Opened " + (maps.path() / "Estate.map").string() + " (a stock map: Save asks for a new name)");
    EXPECT_EQ(e.mapName, "");
    e.apply(moveObject(1, 40, 40));
    EXPECT_EQ(e.windowTitle(), "Estate (copy) * - QoR Core Map Editor");
    EXPECT_FALSE(e.save());
    EXPECT_TRUE(e.saveAsOpen);
    EXPECT_STREQ(e.saveAsName.data(), qor::mapedit::suggestMapName("Estate").c_str());
}

// The recovery copy of the editor's open map, if any.
std::optional<RecoveryCopy> copyOf(const fs::path& user, const fs::path& map) {
    return findRecoveryCopy(user / "autosave", {}, map);
}

TEST_F(EditorTest, AutosaveRunsAtItsIntervalOnlyForChangedMaps) {
    user.write("settings.txt", "autosaveMinutes=5\n");
    FakeUi* fake = nullptr;
    EditorContext c = context();
    c.ui = [&](MapEditor&) {
        auto u = std::make_unique<FakeUi>();
        fake = u.get();
        return u;
    };
    MapEditor& e = open(std::move(c));
    EXPECT_EQ(e.autosaveDeadline, ticks + 5 * 60000);
    ticks += 5 * 60000;
    e.autosave(); // unchanged: no copy, the deadline moves on
    EXPECT_FALSE(copyOf(user.path(), {}));
    EXPECT_EQ(e.autosaveDeadline, ticks + 5 * 60000);

    e.apply(addObject(e.document));
    ticks += 4 * 60000;
    e.autosave();
    EXPECT_FALSE(copyOf(user.path(), {}));
    ticks += 60000;
    fake->busy = true; // mid-gesture
    e.autosave();
    EXPECT_FALSE(copyOf(user.path(), {}));
    fake->busy = false;
    e.autosave();
    ASSERT_TRUE(copyOf(user.path(), {}));
    EXPECT_EQ(copyOf(user.path(), {})->copy.filename().string().rfind("untitled-", 0), 0u);
    EXPECT_EQ(e.statusText, "Autosaved a recovery copy");

    // A source name that is no plain file name is saved as "untitled" too.
    e.document.name = "a/b";
    ticks += 5 * 60000;
    e.autosave();
    EXPECT_EQ(copyOf(user.path(), {})->name, "untitled");

    e.settings.autosaveMinutes = 0;
    removeRecoveryCopy(*copyOf(user.path(), {}));
    ticks += 50 * 60000;
    e.autosave();
    EXPECT_FALSE(copyOf(user.path(), {}));
}

TEST_F(EditorTest, AQuitSignalKeepsTheWorkAndTheNextStartOffersAndRecoversIt) {
    const fs::path saved = savedMap("mine");
    {
        MapEditor& e = open();
        ASSERT_TRUE(e.openMap(saved));
        e.quitOnSignal(); // nothing unsaved: nothing kept
        EXPECT_TRUE(e.quitConfirmed);
        EXPECT_FALSE(copyOf(user.path(), saved));
        e.apply(addObject(e.document));
        e.quitOnSignal();
        EXPECT_TRUE(copyOf(user.path(), saved));
    }
    editor.reset(); // the program ends: the copy stays
    ASSERT_TRUE(copyOf(user.path(), saved));
    // Another game folder's copy is never offered here.
    writeRecoveryCopy(user.path() / "autosave", maps.path() / "elsewhere", {}, "other", {1, 2, 3, 4, 5, 6, 7, 8}, 1);

    for (const char* answer : {"Not Now", "Recover"}) {
        SCOPED_TRACE(answer);
        MapEditor& r = open();
        ASSERT_TRUE(r.openMap(saved)); // as --map-editor does before the first frame
        r.frame();
        ASSERT_TRUE(r.question);
        EXPECT_EQ(r.question->text.rfind("mine has unsaved work from ", 0), 0u) << r.question->text;
        EXPECT_NE(r.question->text.find(": recover?\n(" + saved.string() + ")"), std::string::npos);
        ASSERT_TRUE(r.answerQuestion(answer));
        EXPECT_FALSE(r.question); // the only copy of this game folder
    }
    MapEditor& r = *editor;
    EXPECT_EQ(r.document.objects.size(), 2u);
    EXPECT_EQ(r.mapPath, saved);
    EXPECT_EQ(r.mapName, "mine");
    EXPECT_EQ(r.sidecar.revision, 1u); // the map's own sidecar
    EXPECT_TRUE(r.hasUnsavedChanges());
    EXPECT_EQ(r.statusText.rfind("Recovered the unsaved work of mine from ", 0), 0u) << r.statusText;
    // Saved into its own map, the copy goes.
    EXPECT_TRUE(r.save()) << r.problemText;
    EXPECT_FALSE(copyOf(user.path(), saved));
    EXPECT_FALSE(r.hasUnsavedChanges());
    MapEditor& again = open();
    again.frame();
    EXPECT_FALSE(again.question);
    again.recoverAutosave();
    EXPECT_EQ(again.statusText, "No autosave to recover");
}

// Two editors of one user folder on one map: the first one's autosave is
// its work in progress, never offered to the second; once the first has
// gone (here as after a crash, its copy left behind) it is offered.
TEST_F(EditorTest, ASecondEditorIsNotOfferedTheCopyOfOneStillRunning) {
    const fs::path saved = savedMap("mine");
    user.write("settings.txt", "autosaveMinutes=1\n");
    auto first = std::make_unique<MapEditor>(context());
    ASSERT_TRUE(first->openMap(saved));
    first->apply(addObject(first->document));
    ticks += 2 * 60000;
    first->autosave();
    ASSERT_TRUE(copyOf(user.path(), saved));

    MapEditor& second = open();
    ASSERT_TRUE(second.openMap(saved));
    second.frame();
    EXPECT_FALSE(second.question) << second.question->text;
    second.recoverAutosave();
    EXPECT_EQ(second.statusText, "No autosave to recover");
    // Saving the map here leaves the other editor's copy alone.
    second.apply(addObject(second.document));
    ASSERT_TRUE(second.save()) << second.problemText;
    EXPECT_TRUE(copyOf(user.path(), saved));

    first->keepRecoveryOnExit = true;
    first.reset();
    MapEditor& third = open();
    third.recoverAutosave();
    ASSERT_TRUE(third.question);
    EXPECT_EQ(third.question->text.rfind("mine has unsaved work from ", 0), 0u) << third.question->text;
}

TEST_F(EditorTest, DiscardedAndDroppedWorkLeavesNoCopyBehind) {
    const fs::path saved = savedMap("mine");
    {
        MapEditor& e = open();
        e.apply(addObject(e.document));
        e.quitOnSignal();
    }
    editor.reset();
    ASSERT_TRUE(copyOf(user.path(), {}));
    MapEditor& r = open();
    r.recoverAutosave();
    ASSERT_TRUE(r.question);
    EXPECT_EQ(r.question->text.rfind("untitled has unsaved work from ", 0), 0u);
    ASSERT_TRUE(r.answerQuestion("Discard"));
    EXPECT_FALSE(copyOf(user.path(), {}));
    EXPECT_EQ(r.statusText.rfind("Discarded the unsaved work of untitled from ", 0), 0u);

    // Work let go through the guard (Don't Save, then another map) takes
    // its copy along; so does closing the editor past the guard.
    ASSERT_TRUE(r.openMap(saved));
    r.apply(addObject(r.document));
    ticks += 60 * 60000;
    r.autosave();
    ASSERT_TRUE(copyOf(user.path(), saved));
    r.newMap(r.newMapOptions);
    EXPECT_FALSE(copyOf(user.path(), saved));
    r.apply(addObject(r.document));
    ticks += 60 * 60000;
    r.autosave();
    ASSERT_TRUE(copyOf(user.path(), {}));
    editor.reset();
    EXPECT_FALSE(copyOf(user.path(), {}));
}

TEST_F(EditorTest, SavingAMapOpenedFromAnotherFolderSaysWhereItGoesFirst) {
    const fs::path saved = savedMap("mine");
    qor::testdata::TempFolder other{"qor-editor-other"};
    const fs::path outside = other.path() / "mine.map";
    fs::copy_file(saved, outside);
    const auto before = qor::readFile(outside);
    MapEditor& e = open();
    ASSERT_TRUE(e.openMap(outside));
    e.apply(addObject(e.document));
    EXPECT_FALSE(e.save());
    ASSERT_TRUE(e.question);
    EXPECT_EQ(e.question->title, "Save Into the Maps Folder?");
    EXPECT_NE(e.question->text.find("mine was opened from " + other.path().string()), std::string::npos);
    EXPECT_NE(e.question->text.find((maps.path() / "mine" / "mine.map").string()), std::string::npos);
    ASSERT_TRUE(e.answerQuestion("Cancel"));
    EXPECT_TRUE(e.hasUnsavedChanges());
    EXPECT_FALSE(e.save());
    ASSERT_TRUE(e.answerQuestion("Save There"));
    EXPECT_FALSE(e.hasUnsavedChanges());
    EXPECT_EQ(e.mapPath, maps.path() / "mine" / "mine.map");
    EXPECT_EQ(qor::readFile(outside), before);
    // Now in the maps folder, Save just saves.
    e.apply(addObject(e.document));
    EXPECT_TRUE(e.save());
    EXPECT_FALSE(e.question);
}

// Save in the Unsaved Changes box: the close or quit it stood before goes on
// once the map is saved where the second box said, and not otherwise.
TEST_F(EditorTest, TheWaitingActionFollowsTheSaveIntoTheMapsFolder) {
    const fs::path saved = savedMap("mine");
    qor::testdata::TempFolder other{"qor-editor-other"};
    const fs::path outside = other.path() / "mine.map";
    const fs::path kept = other.path() / "kept.map";
    fs::copy_file(saved, kept);
    struct Case {
        const char* answer;
        bool breakTheSave;
        int runs;
    };
    for (const Case& k : {Case{"Save There", false, 1}, Case{"Cancel", false, 0}, Case{"Save There", true, 0}}) {
        SCOPED_TRACE(std::string(k.answer) + (k.breakTheSave ? ", failing" : ""));
        fs::remove_all(maps.path() / "mine");
        fs::copy_file(kept, outside, fs::copy_options::overwrite_existing);
        MapEditor& e = open();
        ASSERT_TRUE(e.openMap(outside));
        e.apply(addObject(e.document, k.breakTheSave ? "NoSuchThing" : "PlayerStart"));
        int ran = 0;
        e.guarded(MapEditor::Pending::Close, [&] { ++ran; });
        ASSERT_TRUE(e.unsavedDialogRequested);
        e.saveThen(std::exchange(e.pendingAction, nullptr));
        ASSERT_TRUE(e.question);
        EXPECT_EQ(e.question->title, "Save Into the Maps Folder?");
        EXPECT_EQ(ran, 0);
        ASSERT_TRUE(e.answerQuestion(k.answer));
        EXPECT_EQ(ran, k.runs);
        EXPECT_EQ(e.hasUnsavedChanges(), k.runs == 0);
        EXPECT_FALSE(e.afterSave);
    }
    // A map already in the maps folder saves and acts at once; a failed save
    // drops the action.
    fs::create_directories(saved.parent_path());
    fs::copy_file(kept, saved, fs::copy_options::overwrite_existing);
    MapEditor& e = open();
    ASSERT_TRUE(e.openMap(saved));
    e.apply(addObject(e.document, "PlayerStart"));
    int ran = 0;
    e.saveThen([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(e.question);
    e.apply(addObject(e.document, "NoSuchThing"));
    e.saveThen([&] { ran += 10; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(e.afterSave);
}

TEST_F(EditorTest, SaveAsSuggestsANameFromTheTitle) {
    struct Case {
        const char* title;
        std::string suggested;
    };
    for (const Case& k : {Case{"Ruined Keep", "RuinedKe"}, Case{"Untitled", ""}, Case{"  ", ""},
                          Case{"Estate", qor::mapedit::suggestMapName("Estate")}}) {
        SCOPED_TRACE(k.title);
        MapEditor& e = open();
        MapEditor::NewMapOptions o = e.newMapOptions;
        o.title = k.title;
        e.newMap(o);
        EXPECT_EQ(e.suggestedSaveName(), k.suggested);
    }
}

// A file cut short, or one that is no map, is named for what it is, with
// what there is to open instead; the reader's own words come last.
TEST_F(EditorTest, ACutMapSaysWhatCanBeDone) {
    const fs::path saved = savedMap("mine");
    const std::vector<std::uint8_t> bytes = qor::readFile(saved);
    std::vector<std::uint8_t> noise(bytes.size());
    std::uint32_t state = 12345;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    const auto cutTo = [&](std::size_t n) { return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n); };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* is;
        const char* reader;
    };
    const Case cases[] = {
        {"tail.map", cutTo(bytes.size() - 3), "tail.map is cut short", "cipher block"},
        {"half.map", cutTo(bytes.size() / 2 / 8 * 8), "half.map is cut short", "larger than the file"},
        {"noise.map", noise, "noise.map is not a map of this game", "unknown map magic"},
        {"odd.map", cutTo(0), "odd.map", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path file = maps.write(k.name, k.bytes);
        MapEditor& e = open();
        EXPECT_FALSE(e.openMap(file));
        const std::string& text = e.problemText;
        EXPECT_EQ(text.rfind("Can't open " + file.string() + ":\n" + k.is, 0), 0u) << text;
        EXPECT_NE(text.find(k.reader), std::string::npos) << text;
        // Nothing else is there to open: none is named.
        EXPECT_EQ(text.find(".old"), std::string::npos) << text;
        EXPECT_EQ(text.find("Open Autosave"), std::string::npos) << text;
    }
    // With the copy the last save kept, an autosave and the .qxz beside it,
    // each is offered.
    const fs::path cut = maps.write("cut.map", cutTo(bytes.size() / 2 / 8 * 8));
    maps.write("cut.map.old", bytes);
    fs::copy_file(fs::path(saved).replace_extension(".qxz"), maps.path() / "cut.qxz");
    {
        MapEditor& other = open();
        other.apply(addObject(other.document));
        other.quitOnSignal(); // its unsaved work kept for the next start
    }
    editor.reset();
    MapEditor& e = open();
    EXPECT_FALSE(e.openMap(cut));
    for (const char* offered : {"cut.map is cut short", "cut.qxz", "cut.map.old", "Open Autosave",
                                "What the reader saw: map header: section"})
        EXPECT_NE(e.problemText.find(offered), std::string::npos) << offered << " in " << e.problemText;
}

// A map of its full length whose bytes were changed is damaged, never cut
// short: wherever eight bytes are flipped, a file that doesn't open is not
// sent to be copied whole again, and one stopped inside a section says at
// which byte of the file and in which section.
TEST_F(EditorTest, AFullLengthMapWithFlippedBytesIsDamagedAndSaysWhereTheReadingStopped) {
    const fs::path saved = savedMap("mine");
    const std::vector<std::uint8_t> bytes = qor::readFile(saved);
    const qor::map::MapFile sections = qor::map::MapFile::load(saved);
    MapEditor& e = open();
    int inSection = 0, inFrame = 0;
    for (std::size_t at = 8; at + 8 <= bytes.size(); at += 8) {
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> flipped = bytes;
        for (std::size_t i = at; i < at + 8; ++i)
            flipped[i] ^= 0xFF;
        const fs::path file = maps.write("flip/flip.map", flipped);
        if (e.openMap(file))
            continue; // the check word tells of it instead
        const std::string& text = e.problemText;
        EXPECT_EQ(text.find("flip.map is cut short"), std::string::npos) << text;
        EXPECT_EQ(text.find("copy the whole file"), std::string::npos) << text;
        if (text.find("flip.map is damaged: it is not cut short") == std::string::npos)
            continue; // a refusal of the editor's own, in the reader's words
        EXPECT_NE(text.find("another copy from where it came from, or a backup, may be whole"), std::string::npos)
            << text;
        // An object's record names the object, as the editor numbers them.
        if (text.find("The reading stopped, in its ObjectData section, in the record of object #") !=
            std::string::npos) {
            ++inSection;
            continue;
        }
        const std::string of = " of " + std::to_string(bytes.size());
        const std::size_t stop = text.find("The reading stopped at byte ");
        ASSERT_NE(stop, std::string::npos) << text;
        const std::uint64_t byte = std::stoull(text.substr(stop + 28));
        EXPECT_EQ(text.compare(stop + 28 + std::to_string(byte).size(), of.size(), of), 0) << text;
        EXPECT_LT(byte, bytes.size()) << text;
        bool named = false;
        for (const auto& s : sections.sections)
            if (text.find(", in its " + s.name + " section.") != std::string::npos) {
                named = true;
                EXPECT_GE(byte, s.offset) << text;
                EXPECT_LE(byte, s.offset + s.data.size()) << text;
            }
        ++(named ? inSection : inFrame);
    }
    EXPECT_GT(inSection, 0);
    EXPECT_GT(inFrame, 0); // a section's name or length among the flipped bytes

    // The same map ending early, at any block: cut short, never damaged.
    for (std::size_t n = 16; n < bytes.size(); n += 8) {
        SCOPED_TRACE(n);
        const fs::path file = maps.write("cut/cut.map", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n));
        EXPECT_FALSE(e.openMap(file));
        EXPECT_NE(e.problemText.find("cut.map is cut short"), std::string::npos) << e.problemText;
    }
}

TEST_F(EditorTest, AMapWhoseBytesChangedAfterItsSaveNeverOpensWithNoProblems) {
    MapEditor& base = open(context(), false);
    base.apply(addObject(base.document, "PlayerStart"));
    ASSERT_TRUE(base.saveAs("mine"));
    const fs::path saved = base.mapPath;
    MapEditor& clean = open();
    ASSERT_TRUE(clean.openMap(saved));
    EXPECT_TRUE(clean.fileIssues.empty());

    std::vector<std::uint8_t> bytes = qor::readFile(saved);
    ASSERT_GT(bytes.size(), 700u);
    for (std::size_t i = 600; i < 700; ++i)
        bytes[i] ^= 0xFF;
    const fs::path damaged = maps.write("dmg/dmg.map", bytes);
    MapEditor& e = open();
    ASSERT_TRUE(e.openMap(damaged)) << e.problemText; // every section still reads
    ASSERT_EQ(e.fileIssues.size(), 1u);
    EXPECT_EQ(e.fileIssues[0].severity, 1);
    EXPECT_NE(e.fileIssues[0].text.find("check word doesn't match"), std::string::npos) << e.fileIssues[0].text;
    // The Problems panel shows it beside the check's own issues.
    ticks += 1000;
    e.runValidation();
    e.checkTask.wait();
    e.runValidation();
    EXPECT_NE(std::find(e.issues.begin(), e.issues.end(), e.fileIssues[0]), e.issues.end());
    // Saved again, the file matches what it holds.
    ASSERT_TRUE(e.saveAs("dmg")) << e.problemText;
    EXPECT_TRUE(e.fileIssues.empty());
}

TEST_F(EditorTest, TheRecentListHoldsThisGameFoldersMapsAndKeepsTheOthersInTheFile) {
    const std::string mine = (maps.path() / "mine" / "mine.map").string();
    user.write("settings.txt", "recent=/other/game/maps/a/a.map\nrecent=" + mine + "\nrecent=/x/b.map\n");
    MapEditor& e = open();
    EXPECT_EQ(e.settings.recent, std::vector<std::string>{mine});
    e.saveSettings();
    editor.reset();
    EditorSettings read;
    read.read(user.path() / "settings.txt");
    EXPECT_EQ(read.recent, (std::vector<std::string>{mine, "/other/game/maps/a/a.map", "/x/b.map"}));
}

} // namespace
} // namespace qorsdl::editor::testing

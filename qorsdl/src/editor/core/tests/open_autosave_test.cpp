#include "editor_fixture.h"

#include "qor/core/files.h"
#include "mapedit/document/map_names.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace qorsdl::editor::testing {
namespace {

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
    const fs::path copy = user.path() / "autosave" / "untitled.map";
    EXPECT_EQ(e.autosaveDeadline, ticks + 5 * 60000);
    ticks += 5 * 60000;
    e.autosave(); // unchanged: no copy, the deadline moves on
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(e.autosaveDeadline, ticks + 5 * 60000);

    e.apply(addObject(e.document));
    ticks += 4 * 60000;
    e.autosave();
    EXPECT_FALSE(fs::exists(copy));
    ticks += 60000;
    fake->busy = true; // mid-gesture
    e.autosave();
    EXPECT_FALSE(fs::exists(copy));
    fake->busy = false;
    e.autosave();
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(e.statusText, "Autosaved a recovery copy");

    // A source name that is no plain file name is saved as "untitled" too.
    fs::remove(copy);
    e.document.name = "a/b";
    ticks += 5 * 60000;
    e.autosave();
    EXPECT_TRUE(fs::exists(copy));

    e.settings.autosaveMinutes = 0;
    fs::remove(copy);
    ticks += 50 * 60000;
    e.autosave();
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(EditorTest, RecoveryOpensTheNewestCopyAsUnsaved) {
    MapEditor& e = open();
    e.recoverAutosave();
    EXPECT_EQ(e.statusText, "No autosave to recover");

    const fs::path saved = savedMap("mine");
    fs::create_directories(user.path() / "autosave");
    const fs::path older = user.path() / "autosave" / "older.map";
    const fs::path newer = user.path() / "autosave" / "newer.map";
    fs::copy_file(saved, older);
    fs::copy_file(saved, newer);
    fs::last_write_time(older, fs::last_write_time(newer) - std::chrono::hours(1));
    user.write("autosave/notes.txt", "x");
    MapEditor& r = open();
    r.recoverAutosave();
    EXPECT_EQ(r.statusText, "Recovered " + newer.string() + ": Save asks for a name");
    EXPECT_TRUE(r.mapName.empty());
    EXPECT_TRUE(r.mapPath.empty());
    EXPECT_EQ(r.document.objects.size(), 1u);
    // Closing would drop it unasked were it counted as saved.
    EXPECT_TRUE(r.hasUnsavedChanges());
    EXPECT_EQ(r.windowTitle(), "newer (copy) * - QoR Core Map Editor");
    int closed = 0;
    r.guarded(MapEditor::Pending::Close, [&] { ++closed; });
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(r.unsavedDialogRequested);
}

} // namespace
} // namespace qorsdl::editor::testing

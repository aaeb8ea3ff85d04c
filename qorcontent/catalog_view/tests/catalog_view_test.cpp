// The "Sprites" view over the fixture game folder, drawn in Dear ImGui
// frames without a backend; its texture caches on SDL's software renderer.
#include "qorcontent/catalog_view/catalog_view.h"

#include "qorcontent/session/tests/headless_gui.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace videotools;
using namespace videotools::gui;

class SpritesOnFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new qor::testdata::TempFolder("sprites");
        qor::testdata::writeFixtureGame(folder->path());
        db = new qor::things::ThingDb(qor::testdata::fixtureThingDb());
    }
    static void TearDownTestSuite() {
        delete db;
        delete folder;
    }
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("sprites", 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr);
        session = std::make_unique<Session>(window, renderer, settings, 1.0f);
        session->openGame(folder->path());
        ASSERT_TRUE(session->bagOpen()) << session->openError;
        view = std::make_unique<CatalogView>(*session);
        view->rebuild(db, "");
        ASSERT_TRUE(view->error.empty()) << view->error;
        ImGui::GetIO().DisplaySize = ImVec2(1600, 1000);
    }
    void TearDown() override {
        view.reset();
        session.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }

    // One frame of the view in a window; returns what it drew as text.
    std::string frame(double dt = 0, bool log = true) {
        std::string text;
        gui.frame([&] {
            session->bagTextures.newFrame();
            session->hdTextures.newFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(windowSize);
            ImGui::Begin("Sprites");
            if (log)
                ImGui::LogToBuffer();
            view->draw(ImGui::GetContentRegionAvail().y, dt);
            if (log) {
                text = ImGui::GetCurrentContext()->LogBuffer.c_str();
                ImGui::LogFinish();
            }
            ImGui::End();
        });
        return text;
    }
    void search(const char* text) {
        std::snprintf(view->search.data(), view->search.size(), "%s", text);
        view->refilter();
    }
    std::vector<std::string> matchedNames() const {
        std::vector<std::string> out;
        for (const auto& [c, e] : view->matches)
            out.push_back(view->catalog.categories[c].entries[e].name);
        return out;
    }
    // The child window whose name holds the part ("entries_", "strip_").
    static ImGuiWindow* child(const char* part) {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::string(w->Name).find(part) != std::string::npos && w->Active)
                return w;
        return nullptr;
    }
    void clickAt(ImVec2 at) {
        gui.click(at, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(windowSize);
            ImGui::Begin("Sprites");
            view->draw(ImGui::GetContentRegionAvail().y, 0);
            ImGui::End();
        });
    }
    void clickRow(int k) {
        frame(0, false);
        ImGuiWindow* list = child("/entries_");
        ASSERT_NE(list, nullptr);
        const float step = std::round(40.0f) + ImGui::GetStyle().ItemSpacing.y;
        clickAt(ImVec2(list->DC.CursorStartPos.x + 60, list->DC.CursorStartPos.y + step * k + 20));
    }
    void key(ImGuiKey k) {
        gui.frameWithKey(k, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(windowSize);
            ImGui::Begin("Sprites");
            view->draw(ImGui::GetContentRegionAvail().y, 0);
            ImGui::End();
        });
    }
    std::int32_t categoryNamed(const std::string& name) const {
        for (std::size_t i = 0; i < view->catalog.categories.size(); ++i)
            if (view->catalog.categories[i].name == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    // Waits for the session's job and collects it; the status then holds its summary.
    void finishJob() {
        for (int i = 0; i < 20000 && session->job() && !session->job()->finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        session->pollJob();
    }

    static inline qor::testdata::TempFolder* folder = nullptr;
    static inline qor::things::ThingDb* db = nullptr;
    HeadlessGui gui;
    ImVec2 windowSize{1600, 1000};
    Settings settings;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Session> session;
    std::unique_ptr<CatalogView> view;
};

TEST_F(SpritesOnFixture, SearchesNamesAndImageNumbers) {
    const std::vector<std::string> booms = {"DamagePoof", "FireBoom", "MediumFireBoom", "TeleportPoof"};
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"fireboom", {"FireBoom", "MediumFireBoom"}},
        {"#17", booms},
        {"#12abc",
         {"Fireball", "InvisibleLight", "LevelUp", "StrongFireball", "TitanFireball", "Torch", "TorchInWall",
          "TorchPole"}},
        {"#abc", {}},
        {"#-", {}},
        {"#-1", {}}, // every reference of the fixture resolves
        {"#99999999999", {}},
        {"bat", {"AmuletofCombat", "Bat", "SpellbookBat"}},
    };
    for (const Case& c : cases) {
        search(c.text);
        std::vector<std::string> names = matchedNames();
        std::sort(names.begin(), names.end());
        std::vector<std::string> want = c.names;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(names, want) << c.text;
    }
    EXPECT_EQ(searchedImage("#-2147483648"), std::optional<std::int32_t>(INT32_MIN));
    EXPECT_EQ(searchedImage("#2147483648"), std::nullopt);
    EXPECT_EQ(searchedImage("#"), std::nullopt);

    search("#-");
    EXPECT_NE(frame().find("Nothing matches."), std::string::npos);

    // An unresolved frame is found by #-1.
    Sequence broken;
    broken.name = "broken";
    broken.tracks.push_back({"", {5, -1}, {}});
    view->catalog.categories[0].entries[0].sequences.push_back(broken);
    search("");
    search("#-1");
    EXPECT_EQ(matchedNames(), std::vector<std::string>{view->catalog.categories[0].entries[0].name});
}

TEST_F(SpritesOnFixture, AnEmptiedSearchRestoresTheCategoryAndLetterCaseDoesNotRebuild) {
    const std::int32_t effects = categoryNamed("Effects & misc");
    view->category = effects;
    search("x");
    search("");
    EXPECT_EQ(view->matches.size(), view->catalog.categories[effects].entries.size());
    search("fireboom");
    view->scrollToTop = false;
    search("FIREBOOM");
    EXPECT_FALSE(view->scrollToTop);
    EXPECT_EQ(view->matches.size(), 2u);
    const std::string drawn = frame();
    EXPECT_NE(drawn.find("2 matches"), std::string::npos) << drawn;
}

TEST_F(SpritesOnFixture, ClicksKeepOrChangeTheSequenceAndPickTheSouthTrack) {
    search("fireboom");
    clickRow(0);
    ASSERT_EQ(matchedNames()[0], "FireBoom");
    EXPECT_EQ(view->chosenEntry()->name, "FireBoom");
    EXPECT_EQ(view->selSequence, 0);
    EXPECT_TRUE(view->playing); // an animation plays
    view->showFrame(2);
    clickRow(0);
    EXPECT_EQ(view->frame, 2); // the chosen entry again keeps its frame
    EXPECT_FALSE(view->playing);

    search("bat");
    clickRow(0);
    ASSERT_EQ(view->chosenEntry()->name, "Bat");
    const Sequence* first = view->chosenSequence();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tracks[static_cast<std::size_t>(view->selTrack)].name, "S");
    // Another directional sequence keeps the direction; a still one resets it.
    view->selTrack = 2;
    view->selectSequence(1);
    EXPECT_EQ(view->selTrack, 2);
    Sequence variant;
    variant.name = "variants";
    variant.trackKind = TrackKind::Variant;
    variant.tracks = {{"a", {5}, {}}, {"b", {6}, {}}, {"c", {7}, {}}};
    auto& bat = view->catalog.categories[view->selCategory].entries[view->selEntry];
    bat.sequences.push_back(variant);
    view->selectSequence(static_cast<std::int32_t>(bat.sequences.size() - 1));
    EXPECT_EQ(view->selTrack, 0);
    EXPECT_FALSE(view->playing); // still images start paused
    view->selectSequence(99);
    EXPECT_EQ(view->selSequence, -1);
}

TEST_F(SpritesOnFixture, TypeLookupsAndSelectionByName) {
    EXPECT_EQ(view->entryOfType(0), nullptr);
    EXPECT_FALSE(view->showType(0));
    ASSERT_NE(view->entryOfType(1), nullptr);
    EXPECT_EQ(view->entryOfType(1)->name, "Barrel");
    search("zzz");
    EXPECT_TRUE(view->showType(1));
    EXPECT_EQ(view->chosenEntry()->name, "Barrel");
    EXPECT_EQ(view->search[0], '\0');
    EXPECT_TRUE(view->scrollToSelection);
    EXPECT_EQ(view->category, categoryNamed("Scenery"));
    // The chosen entry again: sequence and frame stay.
    view->showFrame(0);
    view->frame = 0;
    view->selSequence = 0;
    EXPECT_TRUE(view->showType(1));
    EXPECT_EQ(view->selSequence, 0);

    EXPECT_TRUE(view->select("Bat", "", ""));
    EXPECT_EQ(view->chosenEntry()->name, "Bat");
    EXPECT_EQ(view->selSequence, 0);
    EXPECT_TRUE(view->select("monsters/BAT", "die", "nw"));
    EXPECT_EQ(view->chosenSequence()->name, "DIE");
    EXPECT_EQ(view->selTrack, 0);
    // No title matches: the track is looked for in the sequence chosen (the
    // entry, chosen already, keeps its sequence).
    EXPECT_TRUE(view->select("Bat", "nothing", "E"));
    EXPECT_EQ(view->chosenSequence()->name, "DIE");
    EXPECT_EQ(view->chosenSequence()->tracks[static_cast<std::size_t>(view->selTrack)].name, "E");
    EXPECT_FALSE(view->select("NoSuchThing", "", ""));
    EXPECT_FALSE(view->select("Effects & misc/Barrel", "", ""));
    EXPECT_TRUE(view->select("Effects & misc/FireBoom", "animation", ""));
    EXPECT_EQ(view->chosenEntry()->name, "FireBoom");
}

TEST_F(SpritesOnFixture, AMissingThingBinShowsOnlyTheErrorLine) {
    view->rebuild(nullptr, "");
    EXPECT_EQ(view->error, "thing.bin isn't open");
    std::string drawn = frame();
    EXPECT_NE(drawn.find("No catalog (thing.bin): thing.bin isn't open"), std::string::npos);
    EXPECT_EQ(drawn.find("Export category"), std::string::npos);
    view->rebuild(nullptr, "thing.bin: bad %s%n header");
    drawn = frame();
    EXPECT_NE(drawn.find("No catalog (thing.bin): thing.bin: bad %s%n header"), std::string::npos) << drawn;
}

TEST_F(SpritesOnFixture, ThePreviewKeepsItsShareAndWrapsItsRowsSoEveryControlIsInReach) {
    // The Sprites window's widths in the tool's dock at 1920x1080 and 1280x720.
    ASSERT_TRUE(view->select("Effects & misc/FireBoom", "animation", ""));
    for (const float width : {1065.0f, 710.0f}) {
        windowSize = ImVec2(width, 700);
        frame(0, false);
        const std::string drawn = frame();
        for (const char* label : {"frame ", "1x", "Registration", "Onion skin", "Export this animation", "Side by side",
                                  "Fit", "zoom 3x", "Checker", "Tint", "Fill from video.bag"})
            EXPECT_NE(drawn.find(label), std::string::npos) << width << ": " << label;
        const ImGuiWindow* preview = child("/preview_");
        ASSERT_NE(preview, nullptr);
        EXPECT_LE(preview->DC.CursorMaxPos.x, preview->WorkRect.Max.x + 1) << width;
        EXPECT_GE(preview->Size.x, 0.35f * width) << width;
    }
}

TEST_F(SpritesOnFixture, PlaybackClockAndKeys) {
    // Still images step every quarter second; delay 3 is 7.5 frames a
    // second at 1x and 30 at 4x; a stall counts as 0.25 s, a clock stepping
    // back as nothing.
    struct Case {
        double time, dt;
        std::int32_t delay;
        int speed;
        std::size_t count;
        double want;
    };
    const std::vector<Case> cases = {
        {0, 0.25, -1, 2, 8, 1},     {0, 1.0 / 7.5, 3, 2, 8, 1}, {0, 1.0 / 30, 3, 4, 100, 1},
        {0, 5.0, 3, 2, 100, 1.875}, {3, -1.0, 3, 2, 8, 3},      {7.5, 0.2, -1, 2, 8, 0.3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(advancedTime(c.time, c.dt, c.delay, c.speed, c.count), c.want, 1e-9) << c.time << " " << c.dt;

    ASSERT_TRUE(view->select("Bat", "attack", "S"));
    Sequence& attack = view->catalog.categories[view->selCategory].entries[view->selEntry].sequences[0];
    attack.tracks[6].frames = {1, 2, 3, 4, 5, 6, 7, 8};
    frame();
    view->frame = 0;
    key(ImGuiKey_LeftArrow);
    EXPECT_EQ(view->frame, 7);
    EXPECT_FALSE(view->playing);
    key(ImGuiKey_RightArrow);
    EXPECT_EQ(view->frame, 0);
    key(ImGuiKey_Space);
    EXPECT_TRUE(view->playing);
    // One frame never advances.
    attack.tracks[6].frames = {9};
    view->advance(1.0);
    EXPECT_EQ(view->frame, 0);
    // Typing in the search moves nothing.
    attack.tracks[6].frames = {1, 2, 3, 4, 5, 6, 7, 8};
    view->playing = false;
    for (int pass = 0; pass < 3; ++pass)
        gui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1600, 1000));
            ImGui::Begin("Sprites");
            if (pass == 0)
                ImGui::SetKeyboardFocusHere(0);
            ImGui::InputText("##probe", view->search.data(), view->search.size());
            ImGui::End();
        });
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Space, true);
    gui.frame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1600, 1000));
        ImGui::Begin("Sprites");
        ImGui::InputText("##probe", view->search.data(), view->search.size());
        view->handleKeys(view->chosenSequence());
        ImGui::End();
    });
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Space, false);
    EXPECT_FALSE(view->playing);
}

TEST_F(SpritesOnFixture, ThePreviewLineTellsTheRateAndTheCompassOnlyServesEightDirections) {
    Sequence s;
    s.kind = "OneShot";
    s.frameDelay = 3;
    s.state = 2;
    s.sound = "Boom";
    s.info = {{"loop", "no"}};
    EXPECT_EQ(sequenceFacts(s),
              "OneShot  \xC2\xB7  4 game frames per frame (7.5 fps)  \xC2\xB7  state 2  \xC2\xB7  sound "
              "Boom  \xC2\xB7  loop no");
    EXPECT_EQ(sequenceFacts(Sequence{}), "still images");

    ASSERT_TRUE(view->select("Bat", "attack", ""));
    std::string drawn = frame();
    EXPECT_NE(drawn.find("Bat / ATTACK"), std::string::npos);
    for (const char* dir : {"NW", "SE"})
        EXPECT_NE(drawn.find(dir), std::string::npos) << dir;
    EXPECT_NE(child("/canvas_"), nullptr);
    EXPECT_EQ(child("/tracks_"), nullptr);

    Sequence variant;
    variant.name = "variants";
    variant.trackKind = TrackKind::Variant;
    variant.tracks = {{"first", {5}, {}}, {"second", {6}, {}}};
    auto& bat = view->catalog.categories[view->selCategory].entries[view->selEntry];
    bat.sequences.push_back(variant);
    view->selectSequence(static_cast<std::int32_t>(bat.sequences.size() - 1));
    drawn = frame();
    EXPECT_NE(child("/tracks_"), nullptr);
    EXPECT_NE(drawn.find("second"), std::string::npos);
    EXPECT_NE(drawn.find("still images"), std::string::npos);

    // An entry without sequences.
    bat.sequences.clear();
    view->selSequence = -1;
    drawn = frame();
    EXPECT_NE(drawn.find("Pick an animation."), std::string::npos);
}

TEST_F(SpritesOnFixture, CanvasRegistersTracksAndTellsFrameFacts) {
    ASSERT_TRUE(view->select("FireBoom", "", ""));
    view->showRegistration = true;
    view->onionSkin = true;
    frame();
    std::string drawn = frame();
    const Track& track = view->chosenSequence()->tracks[0];
    const auto reg = view->registerTrack(track);
    ASSERT_TRUE(reg.has_value());
    // The biggest boom is 36 x 36 at -18: 36 + 16 rounds to 52.
    EXPECT_EQ(reg->width, 52);
    EXPECT_NE(drawn.find("canvas 52x52"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Bag index"), std::string::npos);
    EXPECT_NE(drawn.find("#17"), std::string::npos);

    // Find every use of image 17.
    frame(0, false);
    ImGuiWindow* info = child("/info_");
    ASSERT_NE(info, nullptr);
    // The button is the info region's first small button under its table.
    clickAt(ImVec2(info->DC.CursorMaxPos.x > 0 ? info->DC.CursorStartPos.x + 20 : 0,
                   info->DC.CursorMaxPos.y - ImGui::GetTextLineHeight() / 2 - 1));
    EXPECT_STREQ(view->search.data(), "#17");
    frame();
    EXPECT_EQ(matchedNames().size(), 4u);

    // An unresolved frame, and a track whose images are all empty.
    Sequence& boom = view->catalog.categories[view->selCategory].entries[view->selEntry].sequences[0];
    boom.tracks[0].frames = {-1, -1};
    view->search[0] = '\0';
    view->frame = 0;
    drawn = frame();
    EXPECT_EQ(view->registerTrack(boom.tracks[0]), std::nullopt);
    EXPECT_NE(drawn.find("unresolved"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("canvas "), std::string::npos);
}

TEST_F(SpritesOnFixture, OnionSkinOfTwoFramesDrawsTheOtherTwice) {
    ASSERT_TRUE(view->select("FireBoom", "", ""));
    Sequence& boom = view->catalog.categories[view->selCategory].entries[view->selEntry].sequences[0];
    boom.tracks[0].frames = {17, 18};
    view->onionSkin = true;
    session->settings().compare = 1;
    frame(0, false);
    frame(0, false);
    ImGuiWindow* pane = child("/video.bag_");
    ASSERT_NE(pane, nullptr);
    std::vector<ImU32> tints;
    for (int i = 0; i < pane->DrawList->VtxBuffer.Size; ++i) {
        const ImU32 c = pane->DrawList->VtxBuffer[i].col;
        if ((c == IM_COL32(255, 120, 120, 90) || c == IM_COL32(120, 255, 120, 90)) &&
            (tints.empty() || tints.back() != c))
            tints.push_back(c);
    }
    EXPECT_EQ(tints, (std::vector<ImU32>{IM_COL32(255, 120, 120, 90), IM_COL32(120, 255, 120, 90)}));
}

TEST_F(SpritesOnFixture, ExportJobsSummariseAndRefuseASecondJob) {
    EXPECT_EQ(exportSummary(false, 12, 0, 0), "wrote 12 images");
    EXPECT_EQ(exportSummary(true, 0, 0, 0), "cancelled after 0 images");
    EXPECT_EQ(exportSummary(false, 96, 2, 1), "wrote 96 images, 2 empty frames, 1 failed (see animation.json)");

    qor::testdata::TempFolder out("sprites-out");
    std::snprintf(view->outDir.data(), view->outDir.size(), "%s", out.path().string().c_str());
    ASSERT_TRUE(view->select("FireBoom", "", ""));
    ASSERT_TRUE(view->exportEntry(view->selCategory, view->selEntry));
    EXPECT_EQ(session->settings().outDir, out.path().string());
    // The field edited while the job runs: the job keeps its folder.
    const std::filesystem::path elsewhere = out / "elsewhere";
    std::snprintf(view->outDir.data(), view->outDir.size(), "%s", elsewhere.string().c_str());
    // A second export while the first runs starts nothing and says so.
    EXPECT_FALSE(view->exportEverything());
    EXPECT_NE(session->statusText.find("Exporting everything didn't start: Exporting FireBoom is still running."),
              std::string::npos)
        << session->statusText;
    finishJob();
    EXPECT_EQ(session->statusText, "wrote 4 images");
    std::size_t pngs = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(out.path()))
        pngs += file.path().extension() == ".png" && file.path().parent_path().filename() != "masks";
    EXPECT_EQ(pngs, 4u);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));

    // Cancelled before any frame.
    const Category* cat = view->chosenCategory();
    const CatalogEntry* entry = view->chosenEntry();
    ASSERT_TRUE(view->startExport("Exporting again", out.path(), 4, [&](ExportContext& context) {
        context.progress->cancel = true;
        return context.exportEntry(*cat, *entry, out.path());
    }));
    finishJob();
    EXPECT_EQ(session->statusText, "cancelled after 0 images");

    // A frame that doesn't resolve fails.
    Sequence& boom = view->catalog.categories[view->selCategory].entries[view->selEntry].sequences[0];
    boom.tracks[0].frames.push_back(-1);
    ASSERT_TRUE(view->exportSequence(view->selCategory, view->selEntry, 0));
    finishJob();
    EXPECT_EQ(session->statusText, "wrote 4 images, 1 failed (see animation.json)");
}

TEST_F(SpritesOnFixture, DestroyingTheViewWaitsForItsExport) {
    qor::testdata::TempFolder out("sprites-quit");
    std::snprintf(view->outDir.data(), view->outDir.size(), "%s", out.path().string().c_str());
    std::atomic<bool> sawCancel{false};
    const CatalogEntry* entry = &view->catalog.categories[0].entries[0];
    ASSERT_TRUE(view->startExport("Exporting slowly", out.path(), 1, [&, entry](ExportContext& context) {
        while (!context.progress->cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = !entry->name.empty(); // still readable: the view waits
        return std::uint64_t{0};
    }));
    view.reset();
    EXPECT_TRUE(sawCancel);
    ASSERT_NE(session->job(), nullptr);
    EXPECT_TRUE(session->job()->finished);
    session->pollJob();
    EXPECT_EQ(session->statusText, "cancelled after 0 images");
}

} // namespace

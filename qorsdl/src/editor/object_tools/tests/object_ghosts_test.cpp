// The placement ghosts: when they show, where, how opaque, a dragged
// prefab's top-level objects, a stroke's objects, and a type that can't be
// made showing nothing and saying nothing every frame.

#include "qorsdl/src/editor/object_tools/tests/tools_fixture.h"

#include "mapedit/selection/prefab.h"
#include "mapedit/session/lock_table.h"
#include "qor/video/image_bag.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"

namespace qorsdl::objects::testing {
namespace {

namespace fs = std::filesystem;

const fs::path& gameFolder() {
    static qor::testdata::TempFolder folder{"qor-ghosts-game"};
    static const bool written = [] {
        qor::testdata::writeFixtureGame(folder.path());
        return true;
    }();
    (void)written;
    return folder.path();
}

// The editor's interface as far as the ghosts ask: the mouse over the map.
struct MouseUi : editor::EditorUi {
    std::optional<std::array<float, 2>>* mouse;
    explicit MouseUi(std::optional<std::array<float, 2>>* m) : mouse(m) {}
    std::optional<std::array<float, 2>> mouseWorld(const MapEditor&) const override { return *mouse; }
};

class GhostsTest : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        bag = std::make_unique<qor::video::ImageBag>(gameFolder() / "video.bag", gameFolder() / "video.idx");
        sprites = std::make_unique<SpriteCache>(renderer, *bag);
        // The art knows a barrel 30 by 40 that stands 10 high, so that where
        // a ghost is drawn shows whether it is anchored as placed objects are.
        sizedThings = tables().things;
        for (qor::things::ThingType& type : sizedThings.types)
            if (type.name == "Barrel") {
                type.lines.push_back("SIZE = 30 40");
                type.lines.push_back("Z = 10");
            }
        art = std::make_unique<ThingArt>(sizedThings);
        editor::EditorContext c;
        c.things = &tables().things;
        c.mapsFolder = maps.path();
        c.userFolder = user.path();
        c.keepUserFiles = true;
        c.clock = [this] { return ticks; };
        c.ui = [this](MapEditor&) { return std::make_unique<MouseUi>(&mouse); };
        c.objectTools = [this](MapEditor& e) {
            ObjectToolsTables t;
            t.modifiers = &tables().modifiers;
            t.gameData = &tables().gameData;
            t.art = art.get();
            t.sprites = sprites.get();
            return std::make_unique<ObjectTools>(e, std::move(t));
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        tools = static_cast<ObjectTools*>(editor->objectTools.get());
    }
    void TearDown() override {
        ToolsTest::TearDown();
        sprites.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    std::vector<MapView::SceneSprite> ghosts() { return tools->ghostSprites(); }

    std::optional<std::array<float, 2>> mouse;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<SpriteCache> sprites;
    qor::things::ThingDb sizedThings;
    std::unique_ptr<ThingArt> art;
};

TEST_F(GhostsTest, ShowWhatAClickWouldPlaceOnlyWithTheObjectToolOverTheMap) {
    tools->pickType("Barrel");
    const struct {
        const char* what;
        MapEditor::Tool tool;
        std::optional<std::array<float, 2>> at;
        std::size_t count;
    } cases[] = {
        {"the object tool over the map", MapEditor::Tool::Object, std::array<float, 2>{1000, 1200}, 1},
        {"off the map", MapEditor::Tool::Object, std::nullopt, 0},
        {"another tool", MapEditor::Tool::Select, std::array<float, 2>{1000, 1200}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor->tool = c.tool;
        mouse = c.at;
        const auto g = ghosts();
        ASSERT_EQ(g.size(), c.count);
        if (c.count) {
            const auto p = tools->placementPoint(1000, 1200);
            EXPECT_EQ(g[0].worldX, p.x);
            EXPECT_EQ(g[0].worldY, p.y);
            EXPECT_EQ(g[0].key, p.y);
            // Drawn where the barrel is drawn once placed: half its size up
            // and left of its point, lifted by its height.
            EXPECT_EQ(g[0].x, p.x - 15);
            EXPECT_EQ(g[0].y, p.y - 20 - 10);
            EXPECT_EQ(g[0].alpha, 150);
            EXPECT_NE(g[0].image, nullptr);
            EXPECT_EQ(g[0].ghostImage, -1); // no session
        }
    }
    // In Scatter brush mode no single object is shown before the stroke.
    editor->tool = MapEditor::Tool::Object;
    mouse = std::array<float, 2>{1000, 1200};
    tools->toolMode = 1;
    EXPECT_TRUE(ghosts().empty());
}

TEST_F(GhostsTest, ADragShowsItsTypeOrPrefabWhateverTheTool) {
    editor->tool = MapEditor::Tool::Select;
    mouse = std::array<float, 2>{2000, 2000};
    tools->dragTypeName = "Crate";
    ASSERT_EQ(ghosts().size(), 1u);

    // A prefab of a bear carrying a barrel and a crate beside it: two
    // ghosts, moved so that the prefab's centre lies on the point.
    const std::uint32_t bear = add("Bear", 100, 100);
    const std::uint32_t barrel = add("Barrel", 100, 100, bear);
    const std::uint32_t crate = add("Crate", 140, 100);
    qor::mapedit::Selection all;
    all.objects = {bear, barrel, crate};
    tools->prefabs = {qor::mapedit::makePrefab("pair", editor->document, all, false, false, true, false)};
    tools->dragTypeName.clear();
    tools->dragPrefab = 0;
    const auto g = ghosts();
    ASSERT_EQ(g.size(), 2u);
    const qor::mapedit::WorldPoint centre = tools->prefabs[0].clip.centre();
    std::string ownType = tools->selectedType;
    tools->armedPrefab = 0;
    const qor::mapedit::WorldPoint p = tools->placementPoint(2000, 2000);
    tools->armedPrefab = -1;
    EXPECT_FLOAT_EQ(g[0].worldX, 100 + p.x - centre.x);
    EXPECT_FLOAT_EQ(g[1].worldX, 140 + p.x - centre.x);
    EXPECT_EQ(tools->selectedType, ownType); // the candidate was only borrowed
    EXPECT_EQ(tools->armedPrefab, -1);
}

TEST_F(GhostsTest, AStrokesGhostsAreItsObjectsMoreOpaque) {
    editor->tool = MapEditor::Tool::Object;
    tools->toolMode = 1;
    tools->scatter.entries = {{"Barrel", 1}};
    tools->scatter.density = 4;
    tools->scatter.onlyOnFloor = false;
    tools->scatter.avoidWalls = false;
    mouse = std::array<float, 2>{3000, 3000};
    tools->beginStroke(1500, 1500);
    ASSERT_TRUE(tools->stroke);
    ASSERT_FALSE(tools->stroke->placed.empty());
    const auto g = ghosts();
    ASSERT_EQ(g.size(), tools->stroke->placed.size());
    EXPECT_EQ(g[0].alpha, 200);
    EXPECT_EQ(g[0].worldX, tools->stroke->placed[0].header.x);
    EXPECT_LT(std::abs(g[0].worldX - 1500), 200); // the stroke's, not the mouse's
}

TEST_F(GhostsTest, ATypeThatCantBeMadeShowsNoGhostAndSaysNothing) {
    editor->tool = MapEditor::Tool::Object;
    mouse = std::array<float, 2>{1000, 1000};
    tools->selectedType = "NoSuchType";
    const std::string before = status();
    const std::size_t lines = logged.size();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(ghosts().empty());
    EXPECT_EQ(status(), before);
    EXPECT_EQ(logged.size(), lines);
    // A click still says why.
    tools->mapInput(ObjectMouse{true, true, false}, true, false, 1000, 1000);
    EXPECT_NE(status().find("Can't place NoSuchType"), std::string::npos);
}

// Only whether the editor is in a session matters here.
struct QuietSession : editor::EditorSession {
    qor::mapedit::LockTable table;
    std::optional<std::uint32_t> submit(const qor::mapedit::Edit&, qor::mapedit::Edit&, std::string& reason) override {
        reason = "not here";
        return std::nullopt;
    }
    StepResult submitStep(const qor::mapedit::Edit&, const qor::mapedit::Edit&) override { return {}; }
    const qor::mapedit::LockTable& locks() const override { return table; }
    std::uint64_t changes() const override { return 0; }
};

TEST_F(GhostsTest, InASessionGhostsAreNearlyOpaqueAndCarryTheirImage) {
    QuietSession session;
    editor->session = &session;
    editor->tool = MapEditor::Tool::Object;
    mouse = std::array<float, 2>{1000, 1200};
    tools->pickType("Barrel");
    const auto placing = ghosts();
    ASSERT_EQ(placing.size(), 1u);
    EXPECT_EQ(placing[0].alpha, 230);
    EXPECT_GE(placing[0].ghostImage, 0);
    tools->toolMode = 1;
    tools->scatter.entries = {{"Barrel", 1}};
    tools->scatter.density = 4;
    tools->scatter.onlyOnFloor = false;
    tools->scatter.avoidWalls = false;
    tools->beginStroke(1500, 1500);
    ASSERT_TRUE(tools->stroke);
    const auto painting = ghosts();
    ASSERT_FALSE(painting.empty());
    EXPECT_EQ(painting[0].alpha, 255);
    tools->stroke.reset();
    editor->session = nullptr;
}

} // namespace
} // namespace qorsdl::objects::testing

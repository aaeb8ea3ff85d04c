#include "qorsdl/src/editor/view/map_drawing.h"

#include "qorsdl/src/editor/view/member_badge.h"

#include "client/world.h"
#include "mapedit/selection/tests/selection_fixture.h"
#include "qor/video/image_bag.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/map_view/player_art.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl::editor {
namespace {

using namespace qor::mapedit::testing;

struct LiveUi : EditorUi {
    explicit LiveUi(MapEditor& e) : drawing(e, DrawingArt{}) {}
    void updateLiveUnits(MapEditor&) override { drawing.updateLiveUnits(); }
    MapDrawing drawing;
};

// Snapshots fed at the times of a clock the test sets.
class LiveUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        EditorContext c;
        c.things = &fixtureThings();
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.clock = [this] { return clock; };
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<LiveUi>(e);
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
    }
    static LiveUnit unit(std::uint16_t id, float x, float y, std::uint8_t key = 0) {
        LiveUnit u;
        u.id = id;
        u.x = x;
        u.y = y;
        u.animationKey = key;
        return u;
    }
    void feed(std::uint64_t at, std::vector<LiveUnit> units) {
        clock = at;
        editor->updateLiveUnits(std::move(units));
    }
    const LiveUnitStore& store() { return ui->drawing.liveUnits(); }
    std::array<float, 2> shown(const LiveUnit& u) { return ui->drawing.liveUnitPosition(u); }

    qor::testdata::TempFolder user{"qor-live-units"};
    std::unique_ptr<MapEditor> editor;
    LiveUi* ui = nullptr;
    std::uint64_t clock = 1000;
};

// The interval estimate follows the snapshots' spacing within 40..400 ms;
// the first snapshot only records its time.
TEST_F(LiveUnitsTest, TheIntervalFollowsTheSnapshots) {
    struct Case {
        const char* name;
        std::uint64_t gap;
        int count;
        float low, high;
    };
    for (const Case c : {Case{"steady 100", 100, 30, 99.9f, 100.1f}, Case{"a 2 s pause", 2000, 1, 400, 400},
                         Case{"a 10 ms burst", 10, 40, 40, 40}, Case{"first only", 0, 0, 100, 100}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        feed(1000, {});
        for (int i = 1; i <= c.count; ++i)
            feed(1000 + c.gap * static_cast<std::uint64_t>(i), {});
        EXPECT_GE(store().interval, c.low);
        EXPECT_LE(store().interval, c.high);
    }
}

// A move of more than 250 units along an axis shows at once; a smaller one
// glides there over one interval.
TEST_F(LiveUnitsTest, FarMovesJumpAndNearOnesGlide) {
    struct Case {
        float dx, dy;
        bool jumps;
    };
    for (const Case c : {Case{300, 0, true}, Case{0, -251, true}, Case{200, 0, false}, Case{250, 250, false}}) {
        SCOPED_TRACE(c.dx + c.dy);
        SetUp();
        feed(1000, {unit(1, 500, 500)});
        feed(1100, {unit(1, 500 + c.dx, 500 + c.dy)});
        const auto now = shown(editor->liveUnits[0]);
        if (c.jumps) {
            EXPECT_EQ(now, (std::array<float, 2>{500 + c.dx, 500 + c.dy}));
        } else {
            EXPECT_EQ(now, (std::array<float, 2>{500, 500}));
            clock = 1150;
            EXPECT_NEAR(shown(editor->liveUnits[0])[0], 500 + c.dx / 2, 0.01);
            clock = 1300;
            EXPECT_EQ(shown(editor->liveUnits[0]), (std::array<float, 2>{500 + c.dx, 500 + c.dy}));
        }
    }
}

// The same animation key keeps the animation running; a new one restarts it.
TEST_F(LiveUnitsTest, ANewAnimationKeyRestartsTheAnimation) {
    feed(1000, {unit(1, 0, 0, 3)});
    feed(1100, {unit(1, 0, 0, 3)});
    EXPECT_DOUBLE_EQ(store().states.at(1).animationStart, 30.0);
    feed(1200, {unit(1, 0, 0, 4)});
    EXPECT_DOUBLE_EQ(store().states.at(1).animationStart, 36.0);
}

// A peer's snapshot: the later of two units with one id wins, units that
// went lose their state, names are cut to 63 bytes, and positions that are
// not finite numbers never move a unit's glide into NaN.
TEST_F(LiveUnitsTest, HostileSnapshotsStayBounded) {
    feed(1000, {unit(1, 10, 10), unit(2, 20, 20)});
    LiveUnit named = unit(2, 40, 40);
    named.name = std::string(200, 'x');
    feed(1100, {unit(2, 30, 30), named, unit(3, NAN, INFINITY)});
    EXPECT_EQ(store().states.size(), 2u);
    EXPECT_FALSE(store().states.contains(1));
    EXPECT_EQ(store().states.at(2).to, (std::array<float, 2>{40, 40}));
    EXPECT_EQ(editor->liveUnits[1].name.size(), 63u);
    feed(1200, {unit(3, 50, 50)});
    EXPECT_EQ(shown(editor->liveUnits[0]), (std::array<float, 2>{50, 50}));
    EXPECT_TRUE(ui->drawing.liveUnitSprites().empty());
}

TEST_F(LiveUnitsTest, TeamColours) {
    EXPECT_EQ(teamColour(0), 0xffe6e6e6u);
    EXPECT_EQ(teamColour(1), 0xff2828e6u);
    EXPECT_EQ(teamColour(9), 0xff2896fau);
    EXPECT_EQ(teamColour(12), teamColour(0));
}

// The automation step with only a name and a place gives a player of team
// 0 without a type, with action 7.
TEST_F(LiveUnitsTest, TheLiveStepWithThreeFields) {
    editor->runStep("live:Tester,1483.5,1483.5");
    ASSERT_EQ(editor->liveUnits.size(), 1u);
    const LiveUnit& u = editor->liveUnits[0];
    EXPECT_EQ(u.name, "Tester");
    EXPECT_EQ(u.team, 0);
    EXPECT_EQ(u.type, 0);
    EXPECT_EQ(u.action, 7);
    EXPECT_TRUE(u.player);
    EXPECT_EQ(store().states.size(), 1u);
    editor->runStep("live:Red,1,2,1,0,1,NoSuchType,3,2,04030201,08070605");
    const LiveUnit& r = editor->liveUnits[1];
    EXPECT_EQ(r.team, 1);
    EXPECT_EQ(r.action, 3);
    EXPECT_EQ(r.animationKey, 2);
    EXPECT_EQ(r.colours, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// A player's label: a session member's state replaces the observing note;
// the client suffix always follows; a name's bytes stay as they are.
TEST_F(LiveUnitsTest, PlayerLabels) {
    struct Case {
        const char* what;
        bool observing, stock;
        std::optional<std::uint8_t> member;
        const char* text;
    };
    for (const Case& c : {
             Case{"a plain player", false, false, std::nullopt, "Ann  [QoR Core]"},
             Case{"observing on a stock client", true, true, std::nullopt, "Ann  (observing)  [stock]"},
             Case{"a member editing", false, false, 0, "Ann  (editing)  [QoR Core]"},
             Case{"an idle member", false, true, 1, "Ann  (idle)  [stock]"},
             Case{"a member playing, observing too", true, false, 2, "Ann  (playing)  [QoR Core]"},
             Case{"an unknown state", false, false, 9, "Ann  (?)  [QoR Core]"},
         }) {
        LiveUnit u = unit(1, 0, 0);
        u.name = "Ann";
        u.observing = c.observing;
        u.stockClient = c.stock;
        EXPECT_EQ(liveLabel(u, c.member), c.text) << c.what;
    }
    LiveUnit odd = unit(1, 0, 0);
    odd.name = "%s%n";
    EXPECT_EQ(liveLabel(odd, std::nullopt), "%s%n  [QoR Core]");
}

// Players at one spot, a session member's character and a player beside
// it, each keep a readable label: the later one rises above the first; a
// player apart keeps his where it is.
TEST_F(LiveUnitsTest, LabelsOfPlayersAtOneSpotMakeWayForEachOther) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().DisplaySize = ImVec2(800, 600);
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    ImGui::NewFrame();
    editor->viewSize = {800, 600};
    editor->viewCentre = {1000, 1000};
    editor->zoom = 1;
    const auto boxes = [&](std::vector<LiveUnit> units) {
        for (LiveUnit& u : units)
            u.player = true;
        feed(clock + 100, std::move(units));
        ImDrawList list(ImGui::GetDrawListSharedData());
        list._ResetForNewFrame();
        // Without the fill's fringe a box's vertices are its corners.
        list.Flags = ImDrawListFlags_None;
        list.PushClipRectFullScreen();
        list.PushTexture(ImGui::GetIO().Fonts->TexRef);
        ui->drawing.drawLiveUnitLabels(&list, {0, 0});
        // The backing boxes, in the order drawn: each a run of vertices of
        // its colour (its rounded corners), the text and marks between.
        std::vector<std::pair<ImVec2, ImVec2>> out;
        bool inBox = false;
        for (const ImDrawVert& v : list.VtxBuffer) {
            const bool box = v.col == 0xaa000000u;
            if (box && !inBox)
                out.emplace_back(v.pos, v.pos);
            if (box) {
                auto& [lo, hi] = out.back();
                lo = ImVec2(std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y));
                hi = ImVec2(std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y));
            }
            inBox = box;
        }
        return out;
    };
    LiveUnit ann = unit(1, 1000, 1000), bo = unit(2, 1000, 1000), cy = unit(3, 1200, 1100);
    ann.name = "Ann";
    bo.name = "Bo";
    bo.observing = true;
    cy.name = "Cy";
    const auto alone = boxes({ann});
    ASSERT_EQ(alone.size(), 1u);
    const auto together = boxes({ann, bo, cy});
    ASSERT_EQ(together.size(), 3u);
    EXPECT_FLOAT_EQ(together[0].first.y, alone[0].first.y) << "the first stays by its player";
    EXPECT_LE(together[1].second.y, together[0].first.y) << "the second does not cover the first";
    EXPECT_GT(together[1].second.y, together[0].first.y - 2) << "but stands just above it";
    const auto apart = boxes({cy});
    ASSERT_EQ(apart.size(), 1u);
    EXPECT_FLOAT_EQ(together[2].first.y, apart[0].first.y) << "a player apart keeps his label";
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
}

// The badge's body takes the member's colour by id modulo 6; an idle
// member's is greyed, ((c + L) / 2) * 3 / 4, and faded with the rest.
TEST_F(LiveUnitsTest, MemberBadgeColours) {
    struct Case {
        std::uint32_t member;
        bool dimmed;
        ImU32 body, outline, eraser;
    };
    for (const Case& c : {
             Case{0, false, IM_COL32(240, 200, 60, 255), 0xd80c0a0a, 0xff9e94f2},
             Case{7, false, IM_COL32(90, 200, 255, 255), 0xd80c0a0a, 0xff9e94f2},
             Case{5, false, IM_COL32(255, 160, 80, 255), 0xd80c0a0a, 0xff9e94f2},
             // L = (7200 + 11800 + 660) / 100 = 196.
             Case{0, true, IM_COL32(163, 148, 96, 0x96), 0x7f0c0a0a, 0x969e94f2},
             // L = (2700 + 11800 + 2805) / 100 = 173.
             Case{1, true, IM_COL32(98, 139, 160, 0x96), 0x7f0c0a0a, 0x969e94f2},
         }) {
        const BadgeColours b = badgeColours(c.member, c.dimmed);
        EXPECT_EQ(b.body, c.body) << c.member << (c.dimmed ? " dimmed" : "");
        EXPECT_EQ(b.outline, c.outline);
        EXPECT_EQ(b.eraser, c.eraser);
        EXPECT_EQ(b.wood, c.dimmed ? 0x968cccf2u : 0xff8cccf2u);
        EXPECT_EQ(b.graphite, c.dimmed ? 0x962b2b2eu : 0xff2b2b2eu);
    }
}

} // namespace
} // namespace qorsdl::editor

namespace qorsdl::editor {
namespace {

// A live creature drawn from the fixture game's art, whose barrel is 30 by 40
// and stands 10 high: where its sprite goes shows whether it is anchored as
// the game anchors a thing.
class DrawnLiveUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(game.path());
        things = qor::testdata::fixtureThingDb();
        for (qor::things::ThingType& type : things.types)
            if (type.name == "Barrel") {
                type.lines.push_back("SIZE = 30 40");
                type.lines.push_back("Z = 10");
            }
        surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        bag = std::make_unique<qor::video::ImageBag>(game.path() / "video.bag", game.path() / "video.idx");
        sprites = std::make_unique<SpriteCache>(renderer, *bag);
        art = std::make_unique<ThingArt>(things);
        EditorContext c;
        c.things = &things;
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.ui = [this](MapEditor& e) {
            auto made = std::make_unique<Ui>(e, DrawingArt{art.get(), sprites.get(), &modifiers});
            ui = made.get();
            return made;
        };
        editor = std::make_unique<MapEditor>(std::move(c));
        editor->settings.layers.liveCreatures = true;
        editor->viewCentre = {1000, 1000};
        editor->viewSize = {800, 600};
        editor->zoom = 1;
    }
    void TearDown() override {
        editor.reset();
        sprites.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    struct Ui : EditorUi {
        Ui(MapEditor& e, DrawingArt a) : drawing(e, a) {}
        void updateLiveUnits(MapEditor&) override { drawing.updateLiveUnits(); }
        MapDrawing drawing;
    };

    qor::testdata::TempFolder game{"qor-live-art-game"};
    qor::testdata::TempFolder user{"qor-live-art-user"};
    qor::things::ThingDb things;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<SpriteCache> sprites;
    std::unique_ptr<ThingArt> art;
    qor::things::ModifierDb modifiers;
    std::unique_ptr<MapEditor> editor;
    Ui* ui = nullptr;
};

TEST_F(DrawnLiveUnitsTest, ASpriteIsAnchoredHalfItsSizeUpAndLeftAndLiftedByItsHeight) {
    const qor::things::ThingType* barrel = things.find("Barrel");
    ASSERT_NE(barrel, nullptr);
    LiveUnit u;
    u.player = false;
    u.id = 1;
    u.x = 1000;
    u.y = 1000;
    u.type = static_cast<std::uint16_t>(barrel - things.types.data() + 1);
    editor->updateLiveUnits({u});
    const std::vector<MapView::SceneSprite> drawn = ui->drawing.liveUnitSprites();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].x, 1000 - 15);
    EXPECT_EQ(drawn[0].y, 1000 - 20 - 10);
    EXPECT_EQ(drawn[0].worldX, 1000);
    EXPECT_EQ(drawn[0].worldY, 1000);
}

// A live player of a character type wears what the session's game shows
// him in: his own colours from the live game's client world; without the
// world (or for an id it doesn't know) he is drawn undressed.
TEST_F(DrawnLiveUnitsTest, ALivePlayerTakesHisColoursFromTheClientWorld) {
    const qor::things::ThingType* player = things.find("NewPlayer");
    ASSERT_NE(player, nullptr);
    editor->settings.layers.livePlayers = true;
    LiveUnit u;
    u.player = true;
    u.id = 5;
    u.x = 1000;
    u.y = 1000;
    u.action = 0;
    u.type = static_cast<std::uint16_t>(player - things.types.data() + 1);
    editor->updateLiveUnits({u});
    const auto bodyColours = [&]() -> std::optional<ColourSet> {
        const std::vector<MapView::SceneSprite> drawn = ui->drawing.liveUnitSprites();
        const auto& images = ui->drawing.liveUnits().seeThrough;
        EXPECT_FALSE(drawn.empty());
        if (images.empty())
            return std::nullopt;
        return images[0].colours;
    };
    const std::optional<ColourSet> bare = bodyColours();

    qor::client::World world;
    qor::client::PlayerInfo info;
    info.id = 5;
    for (std::size_t i = 0; i < info.look.size(); ++i)
        info.look[i] = static_cast<std::uint8_t>(40 + 10 * i);
    world.players[5] = info;
    MapEditor::SessionLink link;
    link.liveWorld = [&world] { return &world; };
    editor->sessionLink = link;
    const std::optional<ColourSet> dressed = bodyColours();
    ASSERT_TRUE(dressed.has_value());
    EXPECT_EQ(dressed->bytes, characterColours(info.look).bytes);
    EXPECT_NE(bare.value_or(ColourSet{}).bytes, dressed->bytes);

    world.players.clear();
    world.players[6] = info;
    EXPECT_EQ(bodyColours().value_or(ColourSet{}).bytes, bare.value_or(ColourSet{}).bytes);
}

// The see-through copy of an HD image is scaled smoothly at every zoom; a
// stock image keeps sharp pixels from zoom 1 up and goes smooth below.
TEST_F(DrawnLiveUnitsTest, SeeThroughScalingFollowsTheImageAndTheZoom) {
    const qor::things::ThingType* barrel = things.find("Barrel");
    ASSERT_NE(barrel, nullptr);
    LiveUnit u;
    u.player = false;
    u.id = 1;
    u.x = 1000;
    u.y = 1000;
    u.type = static_cast<std::uint16_t>(barrel - things.types.data() + 1);
    editor->updateLiveUnits({u});
    struct Case {
        bool hd;
        float zoom;
        int mode;
    };
    for (const Case c : {Case{false, 1, SDL_SCALEMODE_NEAREST}, Case{false, 2, SDL_SCALEMODE_NEAREST},
                         Case{false, 0.5f, SDL_SCALEMODE_LINEAR}, Case{true, 1, SDL_SCALEMODE_LINEAR},
                         Case{true, 2, SDL_SCALEMODE_LINEAR}, Case{true, 0.5f, SDL_SCALEMODE_LINEAR}}) {
        SCOPED_TRACE(std::to_string(c.hd) + " at " + std::to_string(c.zoom));
        editor->zoom = c.zoom;
        const std::vector<MapView::SceneSprite> drawn = ui->drawing.liveUnitSprites();
        ASSERT_EQ(drawn.size(), 1u);
        auto* sprite = const_cast<Sprite*>(drawn[0].image);
        sprite->hd = c.hd;
        sprite->scaleMode = -1;
        ui->drawing.drawLiveUnitSeeThrough();
        EXPECT_EQ(sprite->scaleMode, c.mode);
        sprite->hd = false;
    }
}

} // namespace
} // namespace qorsdl::editor

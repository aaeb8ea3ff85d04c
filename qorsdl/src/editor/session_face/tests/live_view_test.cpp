// Picking, following and the character menu's choices; jumping in and
// playing from a point through the session link; the other editors' markers.

#include "qorsdl/src/editor/session_face/tests/face_fixture.h"

#include "mapedit/base/session_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace qorsdl::editor::testing {
namespace {

LiveUnit player(std::uint16_t id, const std::string& name, float x, float y) {
    LiveUnit u;
    u.id = id;
    u.name = name;
    u.x = x;
    u.y = y;
    return u;
}

// The view: 800 by 600 pixels at the screen's corner, centred on (1000,
// 1000) at zoom 1, so a world point is at (x - 600, y - 700) on screen.
class LiveTest : public FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        join(2);
        editor->viewSize = {800, 600};
        editor->viewCentre = {1000, 1000};
        editor->zoom = 1;
    }
    std::optional<std::uint16_t> pickAt(float sx, float sy) {
        const auto unit = face->livePlayerAt({0, 0}, {sx, sy});
        return unit ? std::optional<std::uint16_t>(unit->id) : std::nullopt;
    }
};

TEST_F(LiveTest, TheNearestCharacterWithinTenPixelsIsPicked) {
    struct Case {
        const char* what;
        std::vector<LiveUnit> units;
        std::map<std::uint16_t, float> heights;
        std::array<float, 2> click;
        std::optional<std::uint16_t> picked;
    };
    const std::vector<Case> cases = {
        {"the nearer of two", {player(1, "a", 1000, 1000), player(2, "b", 1003, 1000)}, {}, {405, 300}, 2},
        {"the later on a tie", {player(1, "a", 995, 1000), player(2, "b", 1005, 1000)}, {}, {400, 300}, 2},
        {"none past 10 px", {player(1, "a", 1011, 1000)}, {}, {400, 300}, std::nullopt},
        {"10 px counts", {player(1, "a", 1010, 1000)}, {}, {400, 300}, 1},
        {"a creature never",
         {[] {
             LiveUnit u = player(1, "rat", 1000, 1000);
             u.player = false;
             return u;
         }()},
         {},
         {400, 300},
         std::nullopt},
        {"the standing body", {player(1, "a", 1000, 1000)}, {{1, 60}}, {403, 250}, 1},
        {"above the head", {player(1, "a", 1000, 1000)}, {{1, 60}}, {403, 230}, std::nullopt},
        {"beside the body", {player(1, "a", 1000, 1000)}, {{1, 60}}, {415, 250}, std::nullopt},
        {"a position that is no number",
         {player(1, "a", std::numeric_limits<float>::quiet_NaN(), 1000)},
         {},
         {400, 300},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->liveUnits = c.units;
        ui->heights = c.heights;
        EXPECT_EQ(pickAt(c.click[0], c.click[1]), c.picked);
    }
}

TEST_F(LiveTest, AHiddenLivePlayersLayerPicksNothing) {
    editor->liveUnits = {player(1, "a", 1000, 1000)};
    editor->settings.layers.livePlayers = false;
    EXPECT_EQ(pickAt(400, 300), std::nullopt);
    EXPECT_FALSE(face->updateFollow({0, 0}, true, {{400, 300}, true}));
    EXPECT_FALSE(face->following);
}

TEST_F(LiveTest, AClickFollowsAndTheCameraStaysWhenThePlayerLeaves) {
    editor->liveUnits = {player(7, "Ann", 1000, 1000)};
    EXPECT_FALSE(face->updateFollow({0, 0}, false, {{400, 300}, true}));
    // A waiting pick request takes the click.
    editor->pickRequest = MapEditor::PickRequest{};
    EXPECT_FALSE(face->updateFollow({0, 0}, true, {{400, 300}, true}));
    editor->pickRequest.reset();
    EXPECT_TRUE(face->updateFollow({0, 0}, true, {{400, 300}, true}));
    EXPECT_EQ(editor->statusText, "Following Ann (pan or Escape stops; right-click: Jump in here)");
    EXPECT_EQ(face->followed(*editor), std::optional<std::uint16_t>(7));

    editor->liveUnits[0].x = 1300;
    editor->liveUnits[0].y = 1200;
    face->updateFollow({0, 0}, true, {});
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{1300, 1200}));

    editor->liveUnits.clear();
    face->updateFollow({0, 0}, true, {});
    EXPECT_EQ(editor->statusText, "The player you followed left the game");
    EXPECT_FALSE(face->following);
    EXPECT_EQ(editor->viewCentre, (std::array<float, 2>{1300, 1200}));
}

TEST_F(LiveTest, PanningOrEscapeStopsFollowing) {
    struct Case {
        const char* what;
        std::int32_t dragMode;
        SessionFace::FollowInput input;
        bool takesInput;
        bool stops;
    };
    SessionFace::FollowInput escape, right;
    escape.escape = true;
    right.rightPanning = true;
    for (const Case& c : {Case{"middle pan", 1, {}, true, true}, Case{"right drag", 0, right, false, true},
                          Case{"escape", 0, escape, true, true}, Case{"escape elsewhere", 0, escape, false, false},
                          Case{"box drag", 2, {}, true, false}}) {
        SCOPED_TRACE(c.what);
        editor->liveUnits = {player(7, "Ann", 1000, 1000)};
        face->follow(editor->liveUnits[0], {});
        editor->dragMode = c.dragMode;
        face->updateFollow({0, 0}, c.takesInput, c.input);
        EXPECT_EQ(face->following, !c.stops);
        if (c.stops) {
            EXPECT_EQ(editor->statusText, "Stopped following Ann");
        }
        editor->dragMode = 0;
    }
}

TEST_F(LiveTest, JumpingInOnOnesOwnCharacterIsGreyed) {
    roster({{2, 2, 0, false, "Me"}, {3, 0, 1, false, "Ann"}});
    EXPECT_FALSE(face->jumpInItem(player(1, "Me", 0, 0)).enabled);
    EXPECT_STREQ(face->jumpInItem(player(1, "Me", 0, 0)).tooltip, "That's you");
    const auto other = face->jumpInItem(player(2, "Ann", 0, 0));
    EXPECT_TRUE(other.enabled);
    EXPECT_STREQ(other.tooltip, "Your character into the game beside this player, and play (F2 comes back)");
    // A running round greys it for everyone.
    say(SessionKind::Hello, encodeSessionHello({0, 1, true, 4, 2, "mymap"}));
    EXPECT_FALSE(face->jumpInItem(player(2, "Ann", 0, 0)).enabled);
}

TEST_F(LiveTest, JumpingInAndPlayingFromAPointGoThroughTheLink) {
    struct Case {
        bool toGame;
        bool playFrom;
        std::vector<std::string> calls;
    };
    for (const Case& c :
         {Case{true, true, {"toGame", "playFrom 120,340"}}, Case{false, false, {"playHere", "playHere"}}}) {
        std::vector<std::string> calls;
        editor.reset();
        link = {};
        link.playHere = [&] { calls.push_back("playHere"); };
        if (c.toGame)
            link.toGame = [&] { calls.push_back("toGame"); };
        if (c.playFrom)
            link.playFrom = [&](float x, float y) {
                calls.push_back("playFrom " + std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y)));
            };
        join(2);
        const LiveUnit ann = player(9, "Ann", 1000, 1000);
        face->follow(ann, {});
        face->jumpIn(*editor, ann);
        EXPECT_EQ(editor->statusText, "Jumping in beside Ann");
        EXPECT_FALSE(face->following);
        const auto messages = wire.take();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].message.kind, static_cast<std::uint8_t>(SessionKind::JumpIn));
        EXPECT_EQ(decodeSessionU32(messages[0].message.payload.data(), messages[0].message.payload.size()), 9u);
        face->follow(ann, {});
        face->playFrom(120.4f, 339.6f);
        EXPECT_EQ(editor->statusText, "Playing in the session from 120, 340");
        EXPECT_FALSE(face->following);
        EXPECT_EQ(calls, c.calls);
    }
}

// The markers: drawn into a list of their own, whose vertices' colours and
// places tell what was drawn.
class MarkerTest : public LiveTest {
protected:
    struct Drawn {
        std::size_t vertices = 0;
        std::set<ImU32> colours;
        // How tall the labels' backing boxes stand together.
        float boxesTop = 1e9f, boxesBottom = -1e9f;
    };
    Drawn draw(const std::vector<SessionPresence>& presences, std::vector<SessionEditorState> states = {}) {
        for (const auto& p : presences)
            say(SessionKind::Presence, encodeSessionPresence(p));
        editorsState(std::move(states));
        Drawn out;
        editor->imgui->newFrame();
        ImDrawList list(ImGui::GetDrawListSharedData());
        list._ResetForNewFrame();
        // Without the fill's anti-aliased fringe a box's vertices are its
        // corners: the fringe insets them by a fraction of a pixel worked out
        // with the processor's approximate square root, so by a different
        // fraction on another processor.
        list.Flags &= ~ImDrawListFlags_AntiAliasedFill;
        list.PushClipRectFullScreen();
        list.PushTexture(ImGui::GetIO().Fonts->TexRef);
        face->drawPresence(&list, {0, 0}, {800, 600});
        for (const ImDrawVert& v : list.VtxBuffer) {
            out.colours.insert(v.col);
            if (v.col == IM_COL32(0, 0, 0, 160)) {
                out.boxesTop = std::min(out.boxesTop, v.pos.y);
                out.boxesBottom = std::max(out.boxesBottom, v.pos.y);
            }
        }
        out.vertices = static_cast<std::size_t>(list.VtxBuffer.Size);
        ImGui::EndFrame();
        return out;
    }
};

// Members at one spot: their labels stack upwards rather than cover each
// other; members apart keep theirs where they are.
TEST_F(MarkerTest, LabelsOfMembersAtOneSpotMakeWayForEachOther) {
    roster({{2, 2, 0, false, "Me"}, {3, 2, 1, false, "Ann"}, {4, 2, 2, false, "Bo"}, {5, 2, 3, false, "Cy"}});
    const float box = ImGui::GetFontSize() + 2;
    const Drawn one = draw({{3, 1000, 1000, 1, 0, 1}});
    EXPECT_NEAR(one.boxesBottom - one.boxesTop, box, 1);
    const Drawn three = draw({{3, 1000, 1000, 1, 0, 1}, {4, 1000, 1000, 1, 0, 1}, {5, 1000, 1000, 1, 0, 1}});
    EXPECT_NEAR(three.boxesBottom - three.boxesTop, 3 * box, 1);
    EXPECT_NEAR(three.boxesBottom, one.boxesBottom, 1); // the first stays by its marker
    ASSERT_GT(100 * editor->zoom, box);
    const Drawn apart = draw({{3, 1000, 1000, 1, 0, 1}, {4, 1000, 1100, 1, 0, 1}, {5, 1000, 900, 1, 0, 1}});
    EXPECT_NEAR(apart.boxesBottom - apart.boxesTop, 200 * editor->zoom + box, 1);
}

TEST_F(MarkerTest, AnIdleEditorsLabelIsGreyAndAnInactiveOneHasNoMarker) {
    roster({{2, 2, 0, false, "Me"}, {3, 2, 1, false, "Ann"}, {4, 2, 2, false, "Bo"}});
    Drawn d = draw({{3, 1000, 1000, 1, 0, 1}}, {{3, 0, 1}});
    EXPECT_GT(d.vertices, 0u);
    EXPECT_TRUE(d.colours.contains(IM_COL32(170, 170, 170, 255)));
    EXPECT_TRUE(d.colours.contains(memberColour(3)));
    EXPECT_TRUE(d.colours.contains(IM_COL32(0, 0, 0, 160)));
    EXPECT_TRUE(d.colours.contains(IM_COL32(0, 0, 0, 160)));

    d = draw({{3, 1000, 1000, 1, 0, 1}}, {{3, 0, 0}});
    EXPECT_FALSE(d.colours.contains(IM_COL32(170, 170, 170, 255)));

    struct Case {
        const char* what;
        SessionPresence presence;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const Case& c :
         {Case{"not active", {4, 1000, 1000, 1, 0, 0}}, Case{"this member", {2, 1000, 1000, 1, 0, 1}},
          Case{"far outside", {4, 100, 100, 1, 0, 1}}, Case{"no number", {4, nan, 1000, 1, 0, 1}},
          Case{"endless", {4, 1000, inf, 1, 0, 1}}, Case{"a radius of no number", {4, 1000, 1000, 2, nan, 1}},
          Case{"a huge radius", {4, 1000, 1000, 2, 2000.5f, 1}}}) {
        SCOPED_TRACE(c.what);
        say(SessionKind::Presence, encodeSessionPresence({3, 0, 0, 0, 0, 0}));
        EXPECT_EQ(draw({c.presence}).vertices, 0u);
    }
    // Just inside the widened view, and the largest radius allowed.
    EXPECT_GT(draw({{4, 545, 1000, 2, 2000, 1}}).vertices, 0u);
}

} // namespace
} // namespace qorsdl::editor::testing

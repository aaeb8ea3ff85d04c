// The mouse-over pick: the thing under the cursor and the action target
// among the live objects and the map's static objects.
#include "qorsdl/src/live/mouse_pick.h"

#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/view3d/view3d.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using test::LiveFixture;

using test::HidingSight;

const HoverRecord& pick(LiveFixture& f) {
    std::vector<SDL_FPoint> placeholders;
    std::vector<HealthBar> bars;
    liveSprites(f.scene, placeholders, bars);
    return f.scene.hover;
}

// The mouse lies on world (500, 500).
TEST(MousePick, TheObjectLowestOnTheScreenWins) {
    LiveFixture f;
    f.add(1, test::kImp, 500, 502);
    f.add(2, test::kImp, 500, 505);
    f.add(3, test::kImp, 500, 503);
    f.add(4, test::kImp, 500, 505); // as deep as 2: the lower id stays
    f.add(5, test::kImp, 700, 700); // not under the cursor
    const auto& h = pick(f);
    EXPECT_EQ(h.cursorObject, std::optional<std::uint16_t>(2));
    EXPECT_EQ(h.actionObject, std::optional<std::uint16_t>(2));
    EXPECT_FALSE(h.cursorMapObject);
}

// A pick made again at another point before the next frame: what lies
// there among what the frame drew, weighed as the frame weighs its own
// pointer; bare floor picks nothing; an object gone since is passed over;
// the frame's own record is left as it was.
TEST(MousePick, PickedAgainAtAnotherPoint) {
    LiveFixture f;
    f.add(1, test::kImp, 500, 502); // under the frame's pointer, (160, 120) on the screen
    f.add(2, test::kBarrel, 560, 542);
    f.add(3, test::kImp, 560, 540); // behind the barrel
    EXPECT_FALSE(pickAgain(f.scene, 160, 120).cursorObject) << "no frame drawn yet";
    EXPECT_EQ(pick(f).cursorObject, std::optional<std::uint16_t>(1));
    const HoverRecord there = pickAgain(f.scene, 160 + 60, 120 + 40);
    EXPECT_EQ(there.cursorObject, std::optional<std::uint16_t>(2));
    EXPECT_EQ(there.actionObject, std::optional<std::uint16_t>(2));
    const HoverRecord floor = pickAgain(f.scene, 20, 220);
    EXPECT_FALSE(floor.cursorObject || floor.actionObject || floor.cursorMapObject);
    EXPECT_EQ(pickAgain(f.scene, 160, 120).cursorObject, std::optional<std::uint16_t>(1));
    EXPECT_EQ(f.scene.hover.cursorObject, std::optional<std::uint16_t>(1));
    f.world.drawables.erase(2);
    EXPECT_EQ(pickAgain(f.scene, 160 + 60, 120 + 40).cursorObject, std::optional<std::uint16_t>(3));
}

TEST(MousePick, WhatIsNeverPicked) {
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint32_t enchantments;
        std::uint8_t state;
        bool infravision;
        bool hiddenBySight;
        bool picked;
    };
    const Case cases[] = {
        {"a monster", test::kImp, 0, 8, false, false, true},
        {"a dying monster", test::kImp, 0, 10, false, false, false},
        {"never a target", test::kShade, 0, 8, false, false, false},
        {"invisible", test::kImp, live_enchant::Invisible, 8, false, false, false},
        {"invisible, infravision", test::kImp, live_enchant::Invisible, 8, true, false, true},
        {"behind a wall", test::kImp, 0, 8, false, true, false},
        {"a useable barrel", test::kBarrel, 0, 0, false, false, true},
        {"a pillar", test::kPillar, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        LiveFixture f;
        auto& local = f.addPlayer(9, 500, 504);
        (void)local;
        f.world.localId = 9; // the local player itself is never picked
        if (c.infravision)
            f.world.drawables[9].enchantments = live_enchant::Infravision;
        auto& d = f.add(1, c.type, 500, 502);
        d.enchantments = c.enchantments;
        d.animState = c.state;
        d.lastMoveFrame = f.world.currentFrame;
        HidingSight sight;
        if (c.hiddenBySight)
            sight.hidden = {1};
        f.scene.sight = &sight;
        const auto& h = pick(f);
        EXPECT_EQ(h.cursorObject.has_value(), c.picked) << c.what;
        EXPECT_NE(h.cursorObject, std::optional<std::uint16_t>(9)) << c.what;
    }
}

TEST(MousePick, GlyphsAsActionTargets) {
    struct Case {
        std::uint8_t playerClass;
        bool withImp;
        std::optional<std::uint16_t> action;
    };
    for (const Case c : {Case{1, false, 1}, Case{1, true, 2}, Case{0, false, std::nullopt}, Case{2, true, 2}}) {
        LiveFixture f;
        f.addPlayer(9, 300, 300).playerClass = c.playerClass;
        f.world.localId = 9;
        f.add(1, test::kGlyph, 500, 505);
        if (c.withImp)
            f.add(2, test::kImp, 500, 502);
        const auto& h = pick(f);
        EXPECT_EQ(h.actionObject, c.action) << int(c.playerClass) << c.withImp;
        EXPECT_EQ(h.cursorObject, std::optional<std::uint16_t>(1)) << int(c.playerClass) << c.withImp;
    }
}

TEST(MousePick, AStaticMapObjectNearerTheViewerWins) {
    LiveFixture f;
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    b.addObject("Barrel", 3, 500, 508);
    const auto map = b.build();
    MapView view(map, f.things, f.art, f.modifiers, 0);
    f.scene.mapView = &view;
    f.add(1, test::kImp, 500, 505);
    const auto& h = pick(f);
    ASSERT_TRUE(h.cursorMapObject);
    EXPECT_EQ(h.cursorMapObject->extent, 3u);
    EXPECT_FALSE(h.cursorObject);
    ASSERT_TRUE(h.actionMapObject);
    EXPECT_FALSE(h.actionObject);
    // Nearer the viewer than the barrel, the live object is chosen.
    f.world.drawables[1].y = 509;
    const auto& again = pick(f);
    EXPECT_EQ(again.cursorObject, std::optional<std::uint16_t>(1));
    EXPECT_FALSE(again.cursorMapObject);
}

// In the 3D view the mouse point is the crosshair's: live objects within 10
// of it are picked, the nearest first, and a static map object within 4
// takes both roles even with a live object nearer.
TEST(MousePick, TheCrosshairsPointInThe3DView) {
    LiveFixture f;
    View3D view;
    view.enabled = view.active = 1;
    view.pickResult = {500, 500, true, true};
    f.scene.view3d = &view;
    f.add(1, test::kImp, 500, 512); // 12 away: not picked
    f.add(2, test::kImp, 507, 500);
    f.add(3, test::kImp, 500, 495); // nearer still
    const auto& h = pick(f);
    EXPECT_EQ(h.cursorObject, std::optional<std::uint16_t>(3));
    EXPECT_EQ(h.actionObject, std::optional<std::uint16_t>(3));

    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    b.addObject("Barrel", 3, 503, 500);
    const auto map = b.build();
    MapView mapView(map, f.things, f.art, f.modifiers, 0);
    f.scene.mapView = &mapView;
    const auto& both = pick(f);
    ASSERT_TRUE(both.cursorMapObject);
    EXPECT_EQ(both.cursorMapObject->extent, 3u);
    ASSERT_TRUE(both.actionMapObject);
    EXPECT_FALSE(both.cursorObject);
    // Without a settled pick the 3D view picks nothing near the pointer.
    view.pickResult.valid = false;
    const auto& none = pick(f);
    EXPECT_FALSE(none.cursorMapObject);
    EXPECT_FALSE(none.cursorObject);
}

} // namespace
} // namespace qorsdl

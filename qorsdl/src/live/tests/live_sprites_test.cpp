// The live sprites over a small client world: which objects are drawn, with
// which alpha and tint, how animation states are held, and what the effects
// are told.
#include "qorsdl/src/live/live_sprites.h"

#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/live/world_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qorsdl {
namespace {

using test::LiveFixture;

struct Frame {
    std::vector<MapView::SceneSprite> sprites;
    std::vector<SDL_FPoint> placeholders;
    std::vector<HealthBar> bars;
};

Frame run(LiveFixture& f) {
    Frame out;
    out.sprites = liveSprites(f.scene, out.placeholders, out.bars);
    return out;
}

// The image sprites of one object.
std::vector<const MapView::SceneSprite*> imagesOf(const Frame& frame, std::uint16_t id) {
    std::vector<const MapView::SceneSprite*> out;
    for (const auto& s : frame.sprites)
        if (s.image && s.sightId == (id | 0x10000))
            out.push_back(&s);
    return out;
}

TEST(LiveSprites, ObjectsThatAreNotDrawn) {
    LiveFixture f;
    f.add(1, test::kImp, 500, 500);
    f.add(2, test::kImp, 510, 500).enabled = false;
    f.add(3, 999, 520, 500);                             // no such type
    f.add(4, test::kMarker, 530, 500);                   // the editor's only
    f.add(5, test::kImp, 540, 500).lastUpdateFrame = 94; // six frames stale
    auto& dying = f.add(6, test::kImp, 550, 500);
    dying.lastUpdateFrame = 94;
    dying.animState = 9;
    f.addPlayer(7, 560, 500);
    f.world.drawables[7].lastUpdateFrame = 90; // a stale remote player
    f.addPlayer(8, 570, 500);
    f.world.drawables[8].lastUpdateFrame = 90; // the stale local player stays
    f.world.localId = 8;
    const auto frame = run(f);
    EXPECT_EQ(imagesOf(frame, 1).size(), 1u);
    for (std::uint16_t id : {2, 3, 4, 5, 7})
        EXPECT_TRUE(imagesOf(frame, id).empty()) << id;
    EXPECT_EQ(imagesOf(frame, 6).size(), 1u);
    EXPECT_FALSE(imagesOf(frame, 8).empty());
    EXPECT_EQ(f.scene.anchors.count(1), 1u);
    EXPECT_EQ(f.scene.anchors.count(2), 0u);
}

TEST(LiveSprites, PlacementAndSightHints) {
    LiveFixture f;
    auto& imp = f.add(1, test::kImp, 500, 480);
    imp.z = 10;
    f.add(2, test::kRug, 500, 500);
    f.add(3, test::kLamp, 480, 500);
    const auto frame = run(f);
    const auto imp1 = imagesOf(frame, 1);
    ASSERT_EQ(imp1.size(), 1u);
    EXPECT_EQ(imp1[0]->key, 480);
    EXPECT_EQ(imp1[0]->worldX, 500);
    EXPECT_EQ(imp1[0]->worldY, 480);
    EXPECT_EQ(imp1[0]->sightZ, 10);
    EXPECT_EQ(imp1[0]->clipBottom, 1e9f);
    EXPECT_EQ(imp1[0]->isCreature, 1);
    ASSERT_NE(imp1[0]->fade, nullptr);
    EXPECT_EQ(imp1[0]->fade, &f.scene.sightMemory.at(1).fade);
    EXPECT_EQ(imp1[0]->drawnSize, &f.scene.sightMemory.at(1).size);
    const auto rug = imagesOf(frame, 2);
    ASSERT_EQ(rug.size(), 1u);
    // A flat decoration sorts below everything, and never fades.
    EXPECT_EQ(rug[0]->key, 500 - 200000);
    EXPECT_EQ(rug[0]->fadeOpaque, 1);
    // A light is drawn unlit: its own white, and it shines in the bloom
    // layer where nothing else does.
    const auto lamp = imagesOf(frame, 3);
    ASSERT_EQ(lamp.size(), 1u);
    EXPECT_EQ(lamp[0]->hasColour, 1);
    EXPECT_EQ(lamp[0]->colour, (Rgb{255, 255, 255}));
    EXPECT_EQ(lamp[0]->silhouette, 1);
    EXPECT_EQ(imp1[0]->silhouette, 0);
    EXPECT_EQ(rug[0]->silhouette, 0);
    const Anchor& a = f.scene.anchors.at(1);
    EXPECT_EQ(a.type, test::kImp);
    EXPECT_EQ(a.z, 10);
    EXPECT_EQ(a.hasImage, 1);
}

TEST(LiveSprites, BelowTheGroundIsCutAtTheFloor) {
    LiveFixture f;
    f.add(1, test::kBarrel, 500, 500).z = -3;
    const auto frame = run(f);
    const auto s = imagesOf(frame, 1);
    ASSERT_EQ(s.size(), 1u);
    // Top 500 + 3, the image's offset -4 and height 8, less the depth.
    EXPECT_FLOAT_EQ(s[0]->clipBottom, 503 - 4 + 8 - 3);
}

TEST(LiveSprites, GhostsFadeWithDistanceFromTheCamera) {
    struct Case {
        std::int32_t dx;
        bool infravision;
        std::uint8_t alpha;
    };
    for (const Case c :
         {Case{0, false, 128}, Case{100, false, 96}, Case{200, false, 0}, Case{400, false, 0}, Case{200, true, 255}}) {
        LiveFixture f;
        f.add(1, test::kGhost, 500 + c.dx, 500);
        if (c.infravision) {
            f.add(9, test::kImp, 0, 0).enchantments = live_enchant::Infravision;
            f.world.localId = 9;
        }
        const auto frame = run(f);
        const auto s = imagesOf(frame, 1);
        ASSERT_EQ(s.size(), 1u) << c.dx;
        EXPECT_EQ(s[0]->alpha, c.alpha) << c.dx;
        EXPECT_EQ(s[0]->capAlpha, 1);
        EXPECT_EQ(s[0]->fades, 0);
    }
}

TEST(LiveSprites, GlyphsShowNearTheLocalPlayer) {
    struct Case {
        std::int32_t distance;
        bool drawn;
        std::uint8_t alpha;
    };
    for (const Case c : {Case{0, true, 200}, Case{75, true, 150}, Case{149, true, 3}, Case{150, false, 0}}) {
        LiveFixture f;
        f.addPlayer(9, 500, 500);
        f.world.localId = 9;
        f.add(1, test::kGlyph, 500 + c.distance, 500);
        const auto s = imagesOf(run(f), 1);
        ASSERT_EQ(s.size(), c.drawn ? 1u : 0u) << c.distance;
        if (c.drawn) {
            EXPECT_EQ(s[0]->alpha, c.alpha) << c.distance;
        }
    }
    // Across the whole range of positions the glyph is far, not wrapped near.
    LiveFixture far;
    far.addPlayer(9, std::numeric_limits<std::int32_t>::min(), 500);
    far.world.localId = 9;
    far.add(1, test::kGlyph, std::numeric_limits<std::int32_t>::max(), 500);
    EXPECT_TRUE(imagesOf(run(far), 1).empty());
    LiveFixture alone; // no local player object: fully shown
    alone.add(1, test::kGlyph, 900, 900);
    const auto s = imagesOf(run(alone), 1);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->alpha, 255);
}

TEST(LiveSprites, InvisibleObjects) {
    struct Case {
        const char* what;
        std::uint16_t id;
        std::uint32_t sinceMove;
        bool infravision;
        bool teammate;
        bool drawn;
        std::uint8_t alpha;
        bool green;
    };
    const Case cases[] = {
        {"enemy still", 1, 50, false, false, false, 0, false},
        {"enemy just moved", 1, 0, false, false, true, 128, false},
        {"enemy six frames after", 1, 6, false, false, true, 128, false},
        {"enemy seven frames after", 1, 7, false, false, false, 0, false},
        {"enemy moving, infravision", 1, 2, true, false, true, 255, true},
        {"enemy still, infravision", 1, 50, true, false, true, 255, true},
        {"teammate still", 1, 50, false, true, true, 128, true},
        {"teammate moving", 1, 2, false, true, true, 128, false},
        {"self still", 9, 50, false, false, true, 128, true},
        {"self moving", 9, 1, false, false, true, 128, false},
    };
    for (const Case& c : cases) {
        LiveFixture f;
        f.addPlayer(9, 500, 500).team = 3;
        f.world.localId = 9;
        f.addPlayer(1, 520, 500, "Bo");
        auto& local = f.world.drawables[9];
        auto& d = f.world.drawables[c.id];
        if (c.teammate)
            f.world.players[1].team = 3;
        if (c.infravision)
            local.enchantments |= live_enchant::Infravision;
        d.enchantments |= live_enchant::Invisible;
        d.lastMoveFrame = f.world.currentFrame - c.sinceMove;
        const auto s = imagesOf(run(f), c.id);
        ASSERT_EQ(!s.empty(), c.drawn) << c.what;
        if (!c.drawn)
            continue;
        EXPECT_EQ(s[0]->alpha, c.alpha) << c.what;
        EXPECT_EQ(s[0]->hasColour == 1 && s[0]->colour == Rgb({0, 255, 0}), c.green) << c.what;
        EXPECT_EQ(s[0]->fades, 0) << c.what;
    }
}

TEST(LiveSprites, TintRules) {
    LiveFixture f;
    f.add(1, test::kImp, 500, 500).enchantments = live_enchant::Afraid;
    f.add(2, test::kImp, 510, 500).enchantments = live_enchant::Invulnerable | live_enchant::Afraid;
    f.add(3, test::kImp, 520, 500).enchantments = live_enchant::Freeze;
    f.addPlayer(4, 530, 500);
    f.world.drawables[4].enchantments = live_enchant::Afraid; // players are never greyed
    f.world.currentFrame = 101;                               // odd: the flash is white
    for (auto& [id, d] : f.world.drawables)
        d.lastUpdateFrame = 101;
    const auto frame = run(f);
    ASSERT_EQ(imagesOf(frame, 1).size(), 1u);
    EXPECT_EQ(imagesOf(frame, 1)[0]->colour, (Rgb{115, 115, 115}));
    EXPECT_EQ(imagesOf(frame, 2)[0]->colour, (Rgb{255, 255, 255}));
    const auto frozen = imagesOf(frame, 3);
    ASSERT_EQ(frozen.size(), 1u);
    EXPECT_EQ(frozen[0]->colour, (Rgb{255, 255, 255}));
    EXPECT_NE(frozen[0]->image, imagesOf(frame, 1)[0]->image); // the ice-blue copy
    for (const auto* s : imagesOf(frame, 4))
        EXPECT_EQ(s->hasColour, 0);
    // In even frames the invulnerable flash is ice blue.
    f.world.currentFrame = 102;
    for (auto& [id, d] : f.world.drawables)
        d.lastUpdateFrame = 102;
    EXPECT_EQ(imagesOf(run(f), 2)[0]->colour, (Rgb{0, 160, 255}));
}

TEST(LiveSprites, AHeldPlayerStateWaitsThreeFrames) {
    LiveFixture f;
    f.addPlayer(1, 500, 500);
    auto& d = f.world.drawables[1];
    auto step = [&](std::uint32_t frame, std::uint8_t state) {
        f.world.currentFrame = frame;
        d.lastUpdateFrame = frame;
        d.animState = state;
        run(f);
        return f.scene.animations.at(1);
    };
    EXPECT_EQ(step(10, 3).state, 3);
    EXPECT_EQ(step(11, 0).state, 3); // the host says 0 first here
    EXPECT_EQ(step(12, 0).state, 3);
    EXPECT_EQ(step(13, 0).state, 3);
    const auto after = step(14, 0);
    EXPECT_EQ(after.state, 0);
    EXPECT_EQ(after.start, 14);
    EXPECT_EQ(after.hold, -1);
    // Any other state ends the hold at once; monsters never hold.
    EXPECT_EQ(step(15, 3).state, 3);
    EXPECT_EQ(step(16, 5).state, 5);
    f.add(2, test::kImp, 500, 500).animState = 3;
    f.world.drawables[2].lastUpdateFrame = 17;
    step(17, 5);
    f.world.drawables[2].animState = 0;
    f.world.drawables[2].lastUpdateFrame = 18;
    EXPECT_EQ(step(18, 5).state, 5);
    EXPECT_EQ(f.scene.animations.at(2).state, 0);
}

TEST(LiveSprites, AnObjectAwayAFrameStartsItsAnimationOver) {
    LiveFixture f;
    auto tick = [&](std::uint32_t frame, bool present) {
        f.world.currentFrame = frame;
        if (present)
            f.add(1, test::kImp, 500, 500);
        else
            f.world.drawables.erase(1);
        run(f);
    };
    tick(10, true);
    tick(11, true);
    EXPECT_EQ(f.scene.animations.at(1).start, 10);
    tick(12, false);
    EXPECT_EQ(f.scene.animations.count(1), 0u);
    tick(13, true);
    EXPECT_EQ(f.scene.animations.at(1).start, 13);
}

TEST(LiveSprites, BouldersRollOnlyWhenTheyMoveFar) {
    LiveFixture f;
    auto& b = f.add(1, test::kBoulder, 500, 500);
    auto at = [&](std::uint32_t frame, std::int32_t x, std::int32_t y) {
        f.world.currentFrame = frame;
        b.lastUpdateFrame = frame;
        b.x = x;
        b.y = y;
        run(f);
        const auto& m = f.scene.boulders.at(1);
        return m.step + m.set;
    };
    EXPECT_EQ(at(10, 500, 500), 0);
    EXPECT_EQ(at(11, 505, 505), 0);  // less than 10 units: the same frame
    EXPECT_EQ(at(12, 510, 510), 17); // down and right: one step on, in the set of like signs
    EXPECT_EQ(at(13, 500, 500), 16); // back up: a step back
    EXPECT_EQ(at(13, 520, 480), 16); // the same whole frame: nothing
    EXPECT_EQ(at(14, 490, 490), 31); // 0 wraps to 15
    EXPECT_EQ(at(15, 500, 480), 14); // right and up: the set of unlike signs, a step back
}

TEST(LiveSprites, APlayerWithoutLayersLeavesAPlaceholder) {
    LiveFixture f;
    f.addPlayer(1, 500, 500, "Ann", test::kWisp);
    f.world.drawables[1].z = 4;
    f.addPlayer(2, 520, 500);
    const auto frame = run(f);
    EXPECT_TRUE(imagesOf(frame, 1).empty());
    ASSERT_EQ(frame.placeholders.size(), 1u);
    EXPECT_EQ(frame.placeholders[0].x, 500);
    EXPECT_EQ(frame.placeholders[0].y, 496);
    EXPECT_FALSE(imagesOf(frame, 2).empty());
}

TEST(LiveSprites, DrawScaleAndItsPivot) {
    LiveFixture f;
    f.add(1, test::kImp, 500, 500).z = 6;
    f.scene.drawScales = {{1, test::kImp, 2.0f}};
    const auto frame = run(f);
    const auto s = imagesOf(frame, 1);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->scale, 2.0f);
    EXPECT_EQ(s[0]->pivotX, 500);
    EXPECT_EQ(s[0]->pivotY, 494);
}

class RecordingEffects : public EffectsSeam {
public:
    void enchantSprites(const Anchor& anchor, std::uint32_t id, int layer, SpriteCache&,
                        std::vector<MapView::SceneSprite>& out) override {
        calls.push_back({id, layer, out.size()});
        MapView::SceneSprite s;
        s.worldX = anchor.x;
        out.push_back(s);
    }
    std::optional<float> heightOverride(std::uint32_t id, std::uint16_t) override {
        return id == 2 ? std::optional<float>(30) : std::nullopt;
    }
    struct Call {
        std::uint32_t id;
        int layer;
        std::size_t at;
    };
    std::vector<Call> calls;
};

TEST(LiveSprites, EffectsAreAskedBehindAndInFront) {
    LiveFixture f;
    RecordingEffects effects;
    f.scene.effects = &effects;
    f.add(1, test::kImp, 500, 500);
    f.add(2, test::kBarrel, 520, 500);
    const auto frame = run(f);
    ASSERT_EQ(effects.calls.size(), 4u);
    EXPECT_EQ(effects.calls[0].layer, 0);
    EXPECT_EQ(effects.calls[1].layer, 1);
    EXPECT_EQ(effects.calls[0].id, 1u);
    // The object's own image lies between its two layers, and the effects'
    // sprites carry its sight hints.
    EXPECT_EQ(effects.calls[1].at, effects.calls[0].at + 2);
    EXPECT_EQ(frame.sprites[effects.calls[0].at].sightId, 1 | 0x10000);
    EXPECT_EQ(frame.sprites[effects.calls[0].at].fades, 0);
    // A height the effects hold lifts the object.
    EXPECT_EQ(f.scene.anchors.at(2).z, 30);
    EXPECT_EQ(imagesOf(frame, 2)[0]->sightZ, 30);
}

TEST(LiveSprites, NpcsWearTheLayersOfThePlayerArt) {
    LiveFixture f;
    f.add(1, test::kNpc, 500, 500).animState = 0;
    EXPECT_TRUE(imagesOf(run(f), 1).empty()); // no record yet
    f.world.npcs[1].weaponBits = 0x100;       // a sword
    f.world.npcs[1].armourBits = 0x1;         // sneakers
    const auto frame = run(f);
    // Body, sneakers and sword of the idle state.
    EXPECT_EQ(imagesOf(frame, 1).size(), 3u);
    EXPECT_EQ(f.scene.anchors.at(1).isCharacter, 1);
    EXPECT_EQ(f.scene.npcs.count(1), 1u);
    // The choice is kept within the whole frame and made again in the next.
    const auto first = f.scene.npcs.at(1);
    run(f);
    EXPECT_EQ(f.scene.npcs.at(1).frame, first.frame);
    f.world.currentFrame = 101;
    f.world.drawables[1].lastUpdateFrame = 101;
    run(f);
    EXPECT_EQ(f.scene.npcs.at(1).frame, 101u);
}

TEST(LiveSprites, ALabelSpriteNeedsFontsOrAMarker) {
    auto labels = [](LiveFixture& f) {
        std::size_t n = 0;
        for (const auto& s : run(f).sprites)
            n += !s.image && s.draw && s.sightId == (1 | 0x10000);
        return n;
    };
    LiveFixture f;
    f.addPlayer(1, 500, 500, "Ann");
    EXPECT_EQ(labels(f), 0u); // no fonts: a plain name cannot be drawn
    f.scene.editSessionJoined = true;
    f.scene.roster = {{2, 1, 0}};
    EXPECT_EQ(labels(f), 1u);
}

} // namespace
} // namespace qorsdl

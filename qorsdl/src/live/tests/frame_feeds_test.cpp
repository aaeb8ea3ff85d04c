// The frame feeds: object lights, sight occluders, wall changes and object
// sounds from the client's world.
#include "qorsdl/src/live/frame_feeds.h"

#include "qorsdl/src/draw/animation_frames.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/tests/live_fixture.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace qorsdl {
namespace {

using test::LiveFixture;

const LightSource* lightOf(const std::vector<LightSource>& lights, std::uint32_t id) {
    for (const auto& l : lights)
        if (l.id == id)
            return &l;
    return nullptr;
}

TEST(FrameFeeds, CreaturesCastLightBySize) {
    LiveFixture f;
    f.add(1, test::kImp, 100, 100);
    f.add(2, test::kTroll, 200, 100);
    f.add(3, test::kOgre, 300, 100);
    f.add(4, test::kBlob, 400, 100);
    f.add(5, test::kOgre, 500, 100).animState = 10;
    f.add(6, test::kOgre, 600, 100).enabled = false;
    const auto lights = collectLights(f.scene, {});
    ASSERT_NE(lightOf(lights, 1), nullptr);
    EXPECT_EQ(lightOf(lights, 1)->intensity, 25);
    EXPECT_EQ(lightOf(lights, 2)->intensity, 35);
    EXPECT_EQ(lightOf(lights, 3)->intensity, 45);
    EXPECT_EQ(lightOf(lights, 3)->red, 255);
    for (std::uint32_t id : {4u, 5u, 6u})
        EXPECT_EQ(lightOf(lights, id), nullptr) << id;
}

TEST(FrameFeeds, LightObjectsAndEnchantments) {
    struct Case {
        const char* what;
        std::uint16_t type;
        std::optional<float> reported;
        std::uint32_t enchantments;
        bool lit;
        float intensity;
        bool negative;
        Rgb colour;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"its type's", test::kLamp, std::nullopt, 0, true, 20, false, {255, 255, 255}},
        {"darkening", test::kLamp, -30.0f, 0, true, 30, true, {255, 255, 255}},
        {"too faint", test::kLamp, 0.5f, 0, false, 0, false, {}},
        {"exactly 1", test::kLamp, 1.0f, 0, false, 0, false, {}},
        {"a host's NaN", test::kLamp, nan, 0, false, 0, false, {}},
        // The grid caps it at its brightest.
        {"infinite", test::kLamp, inf, 0, true, inf, false, {255, 255, 255}},
        {"invulnerable light", test::kLamp, 20.0f, live_enchant::Invulnerable, true, 300, false, {128, 128, 255}},
        {"enchanted barrel", test::kBarrel, std::nullopt, live_enchant::Light, true, 200, false, {255, 255, 255}},
        {"plain barrel", test::kBarrel, std::nullopt, 0, false, 0, false, {}},
    };
    for (const Case& c : cases) {
        LiveFixture f;
        auto& d = f.add(1, c.type, 100, 100);
        d.enchantments = c.enchantments;
        if (c.reported) {
            d.lightIntensity = *c.reported;
            d.lightIntensityKnown = true;
        }
        const auto lights = collectLights(f.scene, {});
        const auto* l = lightOf(lights, 1);
        ASSERT_EQ(l != nullptr, c.lit) << c.what;
        if (!l)
            continue;
        EXPECT_EQ(l->intensity, c.intensity) << c.what;
        EXPECT_EQ(l->negative, c.negative ? 1 : 0) << c.what;
        EXPECT_EQ((Rgb{l->red, l->green, l->blue}), c.colour) << c.what;
    }
}

TEST(FrameFeeds, ALocalPlayerWithBrillianceAndAReportedColour) {
    LiveFixture f;
    f.addPlayer(9, 100, 100);
    f.world.localId = 9;
    EXPECT_EQ(lightOf(collectLights(f.scene, {}), 9), nullptr);
    f.world.itemEnchantment = 0x8;
    const auto brilliant = collectLights(f.scene, {});
    ASSERT_NE(lightOf(brilliant, 9), nullptr);
    EXPECT_EQ(lightOf(brilliant, 9)->intensity, 200);
    auto& lamp = f.add(1, test::kLamp, 200, 100);
    lamp.lightColour = {10, 20, 30};
    lamp.lightColourKnown = true;
    const auto lights = collectLights(f.scene, {});
    const auto* l = lightOf(lights, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ((Rgb{l->red, l->green, l->blue}), (Rgb{10, 20, 30}));
}

TEST(FrameFeeds, ADarkeningLightDarkensTheGrid) {
    LiveFixture f;
    auto& d = f.add(1, test::kLamp, 500, 500);
    d.lightIntensity = -30;
    d.lightIntensityKnown = true;
    const auto lights = collectLights(f.scene, {});
    LightGrid grid;
    const LightView view{500, 500, 1, 320, 240};
    grid.build(view, 0x646464, lights.data(), lights.size(), 0);
    EXPECT_LT(grid.lightAt(500, 500) & 0xFF, 100u);
    EXPECT_EQ(grid.lightAt(650, 350) & 0xFF, 100u);
    // An infinite one darkens as much as the darkest the game knows.
    d.lightIntensity = -std::numeric_limits<float>::infinity();
    const auto darkest = collectLights(f.scene, {});
    LightGrid capped;
    capped.build(view, 0x646464, darkest.data(), darkest.size(), 0);
    d.lightIntensity = -63;
    const auto at63 = collectLights(f.scene, {});
    LightGrid reference;
    reference.build(view, 0x646464, at63.data(), at63.size(), 0);
    EXPECT_EQ(capped.lightAt(500, 500), reference.lightAt(500, 500));
}

class HeldLight : public EffectsSeam {
public:
    std::optional<LightSource> objectLight(std::uint32_t id) override {
        if (id != 1)
            return std::nullopt;
        LightSource l;
        l.id = 77;
        l.intensity = 9;
        return l;
    }
    void lights(std::vector<LightSource>& out, bool bloom) override {
        LightSource l;
        l.id = bloom ? 88 : 89;
        out.push_back(l);
    }
};

TEST(FrameFeeds, TheEffectsLightsComeFirstAndReplaceAnObjectsOwn) {
    LiveFixture f;
    HeldLight effects;
    f.scene.effects = &effects;
    f.scene.bloom = true;
    f.add(1, test::kOgre, 100, 100);
    const auto lights = collectLights(f.scene, {});
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].id, 88u);
    EXPECT_EQ(lights[1].id, 77u);
}

TEST(FrameFeeds, SightOccluders) {
    LiveFixture f;
    auto& door = f.add(1, test::kDoor, 100, 100);
    door.stateByte = 8;
    door.stateByteKnown = true;
    f.add(2, test::kPortcullis, 200, 100);
    f.add(3, test::kPillar, 300, 100);
    f.add(4, test::kPost, 400, 100);
    f.add(5, test::kPost, 500, 100).enchantments = live_enchant::Invisible;
    f.add(6, test::kPost, 600, 100).enabled = false;
    f.add(7, test::kImp, 700, 100); // casts no shadow
    std::vector<SightOccluder> out;
    collectOccluders(f.scene, out);
    ASSERT_EQ(out.size(), 3u);
    const auto leaf = facingOffset(8);
    EXPECT_EQ(out[0].id, 1 | 0x10000);
    EXPECT_EQ(out[0].x2, 100 + static_cast<float>(leaf.first));
    EXPECT_EQ(out[0].y2, 100 + static_cast<float>(leaf.second));
    EXPECT_EQ(out[0].radius, 0);
    EXPECT_EQ(out[1].id, 3 | 0x10000);
    EXPECT_EQ(out[1].boxA, 20);
    EXPECT_EQ(out[1].boxB, 10);
    EXPECT_EQ(out[1].x2, 300);
    EXPECT_EQ(out[2].id, 4 | 0x10000);
    EXPECT_EQ(out[2].radius, 6);
    // A door with no reported angle hangs along angle 0.
    door.stateByteKnown = false;
    out.clear();
    collectOccluders(f.scene, out);
    EXPECT_EQ(out[0].x2, 100 + static_cast<float>(facingOffset(0).first));
}

TEST(FrameFeeds, WallChangesOncePerCounter) {
    LiveFixture f;
    f.world.wallMagic[{3, 4}] = {0x1234, 7};
    f.world.wallChanges = 1;
    EXPECT_TRUE(syncWallChanges(f.scene));
    EXPECT_FALSE(syncWallChanges(f.scene));
    EXPECT_FALSE(syncWallChanges(f.scene));
    ASSERT_EQ(f.view.walls_.size(), 1u);
    EXPECT_EQ(f.view.walls_[0].x, 3);
    EXPECT_EQ(f.view.walls_[0].y, 4);
    f.world.wallMagic.clear();
    ++f.world.wallChanges;
    EXPECT_TRUE(syncWallChanges(f.scene));
    EXPECT_TRUE(f.view.walls_.empty());
    const auto entries = [] {
        qor::client::World w;
        w.wallMagic[{9, 1}] = {0x1234, 7};
        w.wallMagic[{2, 5}] = {0xABCD, 1};
        return wallChangeEntries(w);
    }();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].x, 2); // in key order
    EXPECT_EQ(entries[1].zero, 0);
    EXPECT_EQ(entries[1].bytes, (std::array<std::uint8_t, 5>{0x12, 0x34, 7, 0, 0}));
    // Without a world or map view nothing is handed over.
    LiveFixture none;
    none.scene.mapView = nullptr;
    EXPECT_FALSE(syncWallChanges(none.scene));
}

class RecordingSounds : public ObjectSounds {
public:
    struct Played {
        std::uint64_t key;
        std::int32_t sound;
        bool audible;
        float x, y;
    };
    void setListener(float x, float y, float centre, float half) override {
        listener = {x, y, centre, half};
        played.clear();
    }
    void objectSound(std::uint64_t key, std::int32_t sound, bool audible, float x, float y) override {
        played.push_back({key, sound, audible, x, y});
    }
    void finish() override { ++finished; }
    std::array<float, 4> listener{};
    std::vector<Played> played;
    int finished = 0;
};

TEST(FrameFeeds, ObjectSoundsHearFromTheLocalPlayer) {
    LiveFixture f;
    f.scene.typeSounds[test::kImp] = 42;
    RecordingSounds sounds;
    updateObjectSounds(f.scene, {}, sounds);
    EXPECT_EQ(sounds.listener, (std::array<float, 4>{500, 500, 500, 160}));
    f.addPlayer(9, 300, 320);
    f.world.localId = 9;
    f.add(1, test::kImp, 100, 100);
    f.add(2, test::kImp, 200, 100).xStatus = 0x4;
    f.add(3, test::kImp, 300, 100).enabled = false;
    f.add(4, test::kOgre, 400, 100);
    updateObjectSounds(f.scene, {}, sounds);
    EXPECT_EQ(sounds.listener[0], 300);
    EXPECT_EQ(sounds.listener[1], 320);
    ASSERT_EQ(sounds.played.size(), 3u);
    EXPECT_EQ(sounds.played[0].key, 1u);
    EXPECT_EQ(sounds.played[0].sound, 42);
    EXPECT_TRUE(sounds.played[0].audible);
    EXPECT_FALSE(sounds.played[1].audible);
    EXPECT_FALSE(sounds.played[2].audible);
    EXPECT_EQ(sounds.finished, 2);
}

TEST(FrameFeeds, MapLightsKeptInLiveGames) {
    LiveFixture f;
    qor::testdata::MapBuilder b;
    b.writeEmptySections = true;
    b.addObject("Brazier", 5, 100, 100);
    b.addObject("Lamp", 6, 200, 100);
    const auto map = b.build();
    MapView view(map, f.things, f.art, f.modifiers, 0);
    f.scene.mapView = &view;
    ASSERT_EQ(view.lights_.size(), 2u);
    // In a live game the host sends the lights that move; the map keeps its own.
    auto lights = collectLights(f.scene, {});
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].id, 5u);
    EXPECT_EQ(lights[0].intensity, 10);
    // A map object that a live object stands for lights no more.
    EXPECT_TRUE(collectLights(f.scene, {5}).empty());
    // The host's brazier, the map's object of extent 5 come alive: its
    // light is the live object's, once.
    EXPECT_TRUE(replacedMapObjects(f.scene).empty());
    f.add(5, test::kBrazier, 100, 100);
    f.add(40, test::kImp, 300, 100);
    EXPECT_EQ(replacedMapObjects(f.scene), (ReplacedObjects{5, 40}));
    lights = collectLights(f.scene, replacedMapObjects(f.scene));
    ASSERT_EQ(std::count_if(lights.begin(), lights.end(), [](const LightSource& l) { return l.id == 5; }), 1);
    f.world.drawables.clear();
    // Outside a live game every map light that is on.
    f.scene.world = nullptr;
    lights = collectLights(f.scene, {5});
    EXPECT_EQ(lights.size(), 2u);
}

TEST(FrameFeeds, SpritesLightsSightAndSoundAgreeOnSmoothedPositions) {
    LiveFixture f;
    f.scene.typeSounds[test::kPost] = 3;
    Interpolator in;
    in.interpolateObjects = true;
    f.scene.interpolator = &in;
    f.scene.smoothObjects = true;
    ClientFrame feed;
    feed.objects = &f.world.drawables;
    feed.inGame = true;
    // A lamp and a post walking 3 units a frame.
    for (int frame = 0; frame < 60; ++frame) {
        f.add(1, test::kLamp, 3 * frame, 0);
        f.add(2, test::kPost, 3 * frame, 10);
        ++feed.updateCounter;
        feed.serverFrame = static_cast<std::uint32_t>(100 + frame);
        f.world.currentFrame = feed.serverFrame;
        in.update(feed, frame * 1000.0 / 30.0);
    }
    const float x = in.position(1, f.world.drawables[1]).x;
    ASSERT_LT(x, 3 * 59); // drawn a little behind the newest update
    std::vector<SDL_FPoint> placeholders;
    std::vector<HealthBar> bars;
    const auto sprites = liveSprites(f.scene, placeholders, bars);
    ASSERT_FALSE(sprites.empty());
    EXPECT_EQ(sprites[0].worldX, x);
    const auto lights = collectLights(f.scene, {});
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].x, x);
    std::vector<SightOccluder> occluders;
    collectOccluders(f.scene, occluders);
    ASSERT_EQ(occluders.size(), 1u);
    EXPECT_EQ(occluders[0].x, in.position(2, f.world.drawables[2]).x);
    RecordingSounds sounds;
    updateObjectSounds(f.scene, {}, sounds);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].x, occluders[0].x);
    // The frame's clock is the render time.
    EXPECT_EQ(liveClock(f.scene), in.renderTime);
}

} // namespace
} // namespace qorsdl

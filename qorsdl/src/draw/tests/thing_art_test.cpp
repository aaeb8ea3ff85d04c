// Thing art from a fixture thing database, and the choice of frames.
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/draw/degrees_to_turns.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/draw_record_builder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qorsdl {
namespace {

namespace things = qor::things;
using qor::testdata::animationOf;
using qor::testdata::encodeDrawRecord;
using qor::testdata::imageNumber;

things::DrawRecord staticDraw(std::string kindName = "StaticDraw", int image = 5) {
    things::DrawData data;
    data.images = {imageNumber(image)};
    return encodeDrawRecord(std::move(kindName), data);
}

class ThingArtTest : public ::testing::Test {
protected:
    ThingArtTest() {
        qor::testdata::ThingDbBuilder b;
        b.addType("Plain", {"SIZE = 5 -7", "Z = 12", "EXTENT = BOX 10 31", "ZSIZE = 40 10", "LIGHTCOLOR = 300 -5",
                            "LIGHTDIRECTION = 90", "LIGHTPENUMBRA = 45", "LIGHTINTENSITY = 1.5",
                            "FLAGS = NO_COLLIDE+AIRBORNE", "XFER = DoorXfer"})
            .draw = staticDraw();
        b.addType("Round", {"EXTENT = CIRCLE 12", "LIGHTDIRECTION = 360", "LIGHTPENUMBRA = 45",
                            "FLAGS = NO_COLLIDE + AIRBORNE", "CLIENTUPDATE = FistUpdateDraw"})
            .draw = staticDraw();
        b.addType("Lower", {"EXTENT = box 10 31", "CLIENTUPDATE = SomethingElse"}).draw = staticDraw();
        b.addType("Decal", {"FLAGS = BELOW+NO_COLLIDE"}).draw = staticDraw();
        b.addType("HeavyDecal", {"FLAGS = BELOW+NO_COLLIDE", "WEIGHT = 3"}).draw = staticDraw();
        b.addType("Nothing").draw = encodeDrawRecord("NoDraw", {});
        b.addType("Updated", {"CLIENTUPDATE = MagicUpdateDraw"}).draw = encodeDrawRecord("NoDraw", {});
        b.addType("Bodies").draw = encodeDrawRecord("PlayerDraw", {});
        b.addType("Broken").draw = things::DrawRecord{"StaticDraw", {0xFF}};
        b.addType("NoDrawRecord");
        b.addType("Ghost").draw = staticDraw("DoorDraw", 7);
        b.addType("Ghost").draw = staticDraw();
        b.addType("StoneBridge").draw = staticDraw();
        b.addType("Pole").draw = staticDraw("WeaponDraw");
        db = b.parsed();
    }

    things::ThingDb db;
};

TEST_F(ThingArtTest, ByNumberAndByName) {
    ThingArt art(db);
    const auto count = static_cast<std::uint16_t>(db.types.size());
    EXPECT_EQ(art.byType(0), nullptr);
    EXPECT_EQ(art.byType(count + 1), nullptr);
    ASSERT_NE(art.byType(count), nullptr);
    EXPECT_EQ(art.byType(count)->name, "Pole");
    EXPECT_EQ(art.byType(1), art.byName("Plain"));
    EXPECT_EQ(art.byName("Unknown"), nullptr);
    EXPECT_EQ(art.byName("NoDrawRecord"), nullptr);
    EXPECT_EQ(art.byName("Nothing"), nullptr);
    EXPECT_NE(art.byName("Updated"), nullptr);
    EXPECT_NE(art.byName("Bodies"), nullptr);
    EXPECT_FALSE(art.byName("Bodies")->defaultImage);
}

TEST_F(ThingArtTest, ABrokenDrawRecordIsLoggedOnce) {
    ThingArt art(db);
    test::LogCapture log;
    EXPECT_EQ(art.byName("Broken"), nullptr);
    EXPECT_EQ(art.byName("Broken"), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("Broken: ", 0), 0u) << log.lines[0];
}

TEST_F(ThingArtTest, TextLines) {
    ThingArt art(db);
    const TypeArt* plain = art.byName("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->halfSize, (std::array<float, 2>{2, -3}));
    EXPECT_EQ(plain->z, 12);
    EXPECT_EQ(plain->extentRadius, 15);
    EXPECT_TRUE(plain->extentIsBox);
    EXPECT_EQ(plain->extentSize, (std::array<float, 2>{10, 31}));
    EXPECT_EQ(plain->zBottom, 40);
    EXPECT_EQ(plain->zTop, 40);
    EXPECT_EQ(plain->lightColor, (std::array<std::uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(plain->lightDirection, 16384);
    EXPECT_TRUE(plain->lightDirected);
    EXPECT_EQ(plain->lightPenumbra, 8192);
    EXPECT_FLOAT_EQ(plain->lightIntensity, 1.5f);
    EXPECT_TRUE(plain->hanging);
    EXPECT_EQ(plain->xfer, "DoorXfer");
    EXPECT_EQ(plain->wornKind, 0);
    EXPECT_TRUE(plain->standardDraw);
    ASSERT_TRUE(plain->defaultImage);
    EXPECT_EQ(plain->defaultImage->index, 5);

    const TypeArt* round = art.byName("Round");
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->extentRadius, 12);
    EXPECT_FALSE(round->extentIsBox);
    EXPECT_EQ(round->extentSize, (std::array<float, 2>{12, 0}));
    EXPECT_EQ(round->lightDirection, 0);
    EXPECT_FALSE(round->lightDirected);
    EXPECT_EQ(round->lightPenumbra, 0);
    EXPECT_FALSE(round->hanging);
    EXPECT_EQ(round->lightColor, (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(round->xfer, "DefaultXfer");
    EXPECT_EQ(round->updateKind, 2);
    EXPECT_TRUE(round->clientUpdated);

    const TypeArt* lower = art.byName("Lower");
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->extentRadius, 0);
    EXPECT_FALSE(lower->extentIsBox);
    EXPECT_EQ(lower->updateKind, 1);

    EXPECT_TRUE(art.byName("Decal")->flat);
    EXPECT_TRUE(art.byName("HeavyDecal")->classes & (1u << 31));
    EXPECT_FALSE(art.byName("HeavyDecal")->flat);
    EXPECT_EQ(art.byName("Pole")->wornKind, 1);
    EXPECT_EQ(art.byName("Updated")->updateKind, 10);
}

TEST_F(ThingArtTest, NameFlags) {
    ThingArt art(db);
    const TypeArt* ghost = art.byName("Ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->isGhost);
    EXPECT_EQ(ghost->specialDraw, 1); // the first type of the name
    const TypeArt* bridge = art.byName("StoneBridge");
    ASSERT_NE(bridge, nullptr);
    EXPECT_TRUE(bridge->isShadowOrBridge);
    EXPECT_FALSE(bridge->isGhost);
    EXPECT_FALSE(art.byName("Plain")->isShadowOrBridge);
}

TEST(ParseNumbers, IntsAndPairs) {
    struct Case {
        std::string_view text;
        int single;
        std::pair<int, int> pair;
    };
    for (Case c : {Case{"", 0, {0, 0}}, Case{"  \t-12 7", -12, {-12, 7}}, Case{"x 3", 0, {0, 0}},
                   Case{"5 -7", 5, {5, -7}}, Case{"8 y", 8, {8, 0}}, Case{"4\t\t9 10", 4, {4, 9}}}) {
        EXPECT_EQ(parseInt(c.text), c.single) << c.text;
        EXPECT_EQ(parseIntPair(c.text), c.pair) << c.text;
    }
    struct Turn {
        std::int64_t degrees, turns;
    };
    for (Turn t : {Turn{0, 0}, Turn{90, 16384}, Turn{45, 8192}, Turn{359, 65354}, Turn{1, 182}, Turn{-90, -16383}})
        EXPECT_EQ(degreesToTurns(t.degrees), t.turns) << t.degrees;
}

AnimState at(double now, double start = 0, std::uint16_t phase = 0) {
    AnimState s;
    s.now = now;
    s.start = start;
    s.phase = phase;
    return s;
}

TEST(AnimationFrames, FrameNumbers) {
    // A OneShot of 4 frames at rate 2 holds each frame 3 game frames, then the last.
    const std::size_t oneShot[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3};
    for (std::size_t now = 0; now < std::size(oneShot); ++now)
        EXPECT_EQ(animFrameIndex(1, 4, 2, at(double(now))), oneShot[now]) << now;
    EXPECT_EQ(animFrameIndex(2, 4, 2, at(5, 10)), 0u);
    // Loops run round, shifted by the phase.
    EXPECT_EQ(animFrameIndex(3, 4, 0, at(6)), 2u);
    EXPECT_NE(animFrameIndex(3, 4, 0, at(6, 0, 1)), animFrameIndex(3, 4, 0, at(6, 0, 0)));
    EXPECT_EQ(animFrameIndex(3, 4, 1, at(-5, 0, 4)), 2u);
    // Random mixes the whole frames and the phase.
    const std::uint32_t h = (10u * 0x9E3779B1u) ^ (3u * 0x9E37u);
    EXPECT_EQ(animFrameIndex(5, 7, 0, at(10.7, 0, 3)), h % 7);
    EXPECT_EQ(animFrameIndex(5, 7, 0, at(-1, 0, 3)), (3u * 0x9E37u) % 7);
    AnimState slave = at(0);
    slave.variant = 11;
    EXPECT_EQ(animFrameIndex(6, 4, 0, slave), 3u);
    EXPECT_EQ(animFrameIndex(4, 4, 0, at(9)), 0u);
    EXPECT_EQ(animFrameIndex(9, 4, 0, at(9)), 0u);
    EXPECT_EQ(partFrameIndex(3, 0, 0, at(9)), 0u);
}

TEST(AnimationFrames, FacingsAndOffsets) {
    const int slots[] = {0, 1, 2, 3, 6, 4, 5, 6, 7, 6, 6};
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(facingSlot(static_cast<std::uint8_t>(code)), slots[code]) << code;
    EXPECT_EQ(facingSlot(255), 6);
    struct Offset {
        std::size_t index;
        std::pair<int, int> xy;
    };
    for (Offset o : {Offset{0, {-23, -23}}, Offset{4, {0, -32}}, Offset{12, {32, 0}}, Offset{17, {18, 27}},
                     Offset{31, {-27, -18}}, Offset{32, {-23, -23}}, Offset{45, {31, 6}}})
        EXPECT_EQ(facingOffset(o.index), o.xy) << o.index;
    // Each lies about 32 pixels from the centre, turning 11.25 degrees a step.
    for (std::size_t i = 0; i < 32; ++i) {
        const auto [x, y] = facingOffset(i);
        EXPECT_NEAR(std::hypot(x, y), 32, 0.75) << i;
    }
}

TypeArt artOf(things::DrawKind kind) {
    TypeArt art;
    art.draw.kind = kind;
    return art;
}

TEST(AnimationFrames, FramesByDrawKind) {
    // Monster states: a state without animation uses the first present one.
    TypeArt monster = artOf(things::DrawKind::MonsterStates);
    monster.draw.monsterStates[3] =
        things::MonsterState{"IDLE", "NULL", qor::testdata::facingAnimationOf("Loop", 0, 2, 300)};
    monster.defaultImage = imageNumber(1);
    AnimState s = at(0);
    s.state = 20;
    s.facing = 4; // not a direction: slot 6
    ASSERT_NE(monster.frame(s), nullptr);
    EXPECT_EQ(monster.frame(s)->index, 300 + 6 * 2);
    s.facing = 9;
    EXPECT_EQ(monster.frame(s)->index, 300 + 6 * 2);
    s.facing = 0;
    EXPECT_EQ(monster.frame(s)->index, 300);

    // Animation slots: a missing chosen slot draws nothing, not the default.
    TypeArt slots = artOf(things::DrawKind::AnimationSlots);
    slots.defaultImage = imageNumber(1);
    slots.draw.slotAnimations[0] = animationOf("OneShot", 0, 3, 400);
    AnimState flagged = at(10, 0);
    flagged.flags = 2; // slot 0 from its first frame
    EXPECT_EQ(slots.frame(flagged)->index, 400);
    flagged.flags = 4;
    EXPECT_EQ(slots.frame(flagged), nullptr);
    EXPECT_EQ(slots.frameFor(0, 0, 0, false, 4, 0, 10), nullptr);

    // Image variants, and the override of frameFor.
    TypeArt variants = artOf(things::DrawKind::ImageVariants);
    variants.draw.images = {imageNumber(50), imageNumber(51)};
    AnimState v = at(0);
    v.variant = 3;
    EXPECT_EQ(variants.frame(v)->index, 51);
    EXPECT_EQ(variants.frameFor(0, 0x103, 0, false, 0, 0, 0)->index, 51);
    EXPECT_EQ(variants.frameFor(0, 0x102, 0, false, 0, 0, 0)->index, 50);

    // One animation: a loop stands on its first frame while not animating.
    TypeArt looping = artOf(things::DrawKind::OneAnimation);
    looping.draw.animations = {animationOf("Loop", 0, 4, 500)};
    EXPECT_EQ(looping.frame(at(2))->index, 500);
    AnimState moving = at(2);
    moving.animating = true;
    EXPECT_EQ(looping.frame(moving)->index, 502);
    EXPECT_FALSE(looping.fadeAlpha(moving));
}

TEST(AnimationFrames, LoopAndFadeAlpha) {
    TypeArt fading = artOf(things::DrawKind::OneAnimation);
    fading.draw.animations = {animationOf("LoopAndFade", 0, 5, 600)};
    const int alphas[] = {200, 180, 160, 140, 120, 100, 80, 60, 40, 20, 0, 0};
    for (int now = 0; now < 12; ++now) {
        const auto alpha = fading.fadeAlpha(at(now));
        ASSERT_TRUE(alpha);
        EXPECT_EQ(*alpha, alphas[now]) << now;
        EXPECT_EQ(fading.frame(at(now))->index, 600 + now % 5);
    }
}

TEST(AnimationFrames, MonsterGenerators) {
    TypeArt generator = artOf(things::DrawKind::AnimationList);
    generator.specialDraw = 20;
    for (int i = 0; i < 5; ++i)
        generator.draw.animations.push_back(animationOf(i == 2 ? "OneShot" : "Loop", 0, 3, 700 + 10 * i));
    AnimState s = at(4);
    EXPECT_EQ(generator.frame(s)->index, 701);
    s.flags = 0x100;
    EXPECT_EQ(generator.frame(s)->index, 711);
    s.flags = 0x100 | 0x800;
    EXPECT_EQ(generator.frame(s)->index, 712);
    s.flags = 0x200; // a one-shot cannot play here
    EXPECT_EQ(generator.frame(s), nullptr);
    s.flags = 0x400;
    EXPECT_EQ(generator.frame(s)->index, 731);
    EXPECT_EQ(generator.generatorOverlay(s), nullptr);
    s.flags = 0;
    EXPECT_EQ(generator.generatorOverlay(s)->index, 741);
}

} // namespace
} // namespace qorsdl

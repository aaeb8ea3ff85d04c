#include "qor/things/draw_data.h"
#include "qor/things/tests/thing_test_bytes.h"
#include "qor/things/thing_type.h"

#include <gtest/gtest.h>

namespace qor::things {
namespace {

using testing::errorOf;
using testing::ThingBytes;

DrawData decode(std::string_view kind, const ThingBytes& b) {
    return DrawData(kind, b.b);
}

std::string decodeError(std::string_view kind, const ThingBytes& b) {
    return errorOf([&] { decode(kind, b); });
}

// A facing animation with n numbered frames per facing: frame i of facing f is 100*f + i.
ThingBytes facing(std::uint8_t n, std::string_view kind = "Loop") {
    ThingBytes b;
    b.u8(n).u8(1).str(kind);
    for (int f = 0; f < 8; ++f)
        for (int i = 0; i < n; ++i)
            b.imageNumber(100 * f + i);
    return b;
}

ThingBytes playerPart(std::string_view name, std::uint8_t frames, std::int32_t base) {
    ThingBytes b;
    b.str(name);
    for (int f = 0; f < 8; ++f)
        for (int i = 0; i < frames; ++i)
            b.imageNumber(base + 10 * f + i);
    return b;
}

TEST(ThingDrawData, KindNames) {
    const std::pair<const char*, DrawKind> cases[] = {
        {"StaticDraw", DrawKind::StaticImage},
        {"BaseDraw", DrawKind::StaticImage},
        {"HarpoonDraw", DrawKind::ImageVariants},
        {"SummonEffectDraw", DrawKind::OneAnimation},
        {"MonsterGeneratorDraw", DrawKind::AnimationList},
        {"ReleasedSoulDraw", DrawKind::FacingAnimation},
        {"MaidenDraw", DrawKind::MonsterStates},
        {"AnimateStateDraw", DrawKind::AnimationSlots},
        {"PlayerDraw", DrawKind::PlayerStates},
        {"playerdraw", DrawKind::Unknown},
        {"", DrawKind::Unknown},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(drawKindFromName(name), kind) << name;
}

TEST(ThingDrawData, UnknownKindReadsNothing) {
    DrawData d = decode("FancyDraw", ThingBytes{}.raw("garbage that would fail"));
    EXPECT_EQ(d, DrawData{});
}

TEST(ThingDrawData, SimpleLayouts) {
    DrawData stat = decode("WeaponDraw", ThingBytes{}.imageNamed("Sword"));
    EXPECT_EQ(stat.kind, DrawKind::StaticImage);
    ASSERT_EQ(stat.images.size(), 1u);
    EXPECT_EQ(stat.images[0].name, "Sword");

    DrawData variants = decode("DoorDraw", ThingBytes{}.u8(3).imageNumber(1).imageNumber(2).imageNamed("c"));
    ASSERT_EQ(variants.images.size(), 3u);
    EXPECT_EQ(variants.images[2].name, "c");
    EXPECT_EQ(variants.firstImage()->index, 1);

    DrawData one = decode("GlyphDraw", ThingBytes{}.u8(1).u8(2).str("OneShot").imageNumber(4));
    ASSERT_EQ(one.animations.size(), 1u);
    EXPECT_EQ(one.animations[0].kind, AnimationKind::OneShot);

    ThingBytes list;
    list.u8(2).u8(0).u8(0).str("Loop").u8(1).u8(0).str("Loop").imageNumber(8);
    DrawData conditions = decode("ConditionalAnimateDraw", list);
    ASSERT_EQ(conditions.animations.size(), 2u);
    EXPECT_TRUE(conditions.animations[0].frames.empty());
    EXPECT_EQ(conditions.firstImage()->index, 8); // the first animation with frames

    DrawData vec = decode("VectorAnimateDraw", facing(2));
    ASSERT_TRUE(vec.facingAnimation);
    EXPECT_EQ(vec.facingAnimation->facings[3][1].index, 301);
    EXPECT_EQ(vec.firstImage()->index, 600); // facing 6

    for (const DrawData* d : {&stat, &variants, &one, &conditions, &vec})
        EXPECT_TRUE(d->playerStates.empty());
}

TEST(ThingDrawData, TrailingBytesFail) {
    EXPECT_EQ(decodeError("StaticDraw", ThingBytes{}.imageNumber(1).imageNumber(2)),
              "StaticDraw: 4 unread trailing bytes at offset 4");
    EXPECT_EQ(decodeError("StaticDraw", ThingBytes{}.imageNumber(1).imageNamed("ab")),
              "StaticDraw: 8 unread trailing bytes at offset 4");
    EXPECT_EQ(decodeError("SlaveDraw", ThingBytes{}.u8(2).imageNumber(1)),
              "SlaveDraw: unexpected end of data (need 4 bytes, have 0) at offset 5");
}

TEST(ThingDrawData, MonsterStates) {
    ThingBytes b;
    b.tag("STAT").u8(15).str("NULL").str("Growl").append(facing(1));
    b.tag("XXXX").u8(8).str("IDLE").str("NULL").append(facing(0));
    b.tag("STAT").u8(15).str("Again").str("").append(facing(2, "LoopAndFade")); // replaces 15
    b.tag("END ");
    DrawData d = decode("MonsterDraw", b);
    EXPECT_EQ(d.kind, DrawKind::MonsterStates);
    ASSERT_TRUE(d.monsterStates[8]);
    EXPECT_EQ(d.monsterStates[8]->storedName, "IDLE");
    EXPECT_EQ(d.monsterStates[8]->sound, "NULL");
    ASSERT_TRUE(d.monsterStates[15]);
    EXPECT_EQ(d.monsterStates[15]->storedName, "Again");
    EXPECT_EQ(d.monsterStates[15]->animation.kind, AnimationKind::LoopAndFade);
    EXPECT_EQ(d.monsterStates[15]->animation.facings[0].size(), 2u);
    EXPECT_FALSE(d.monsterStates[0]);
    EXPECT_EQ(d.firstImage()->index, 600); // state 8 has no frames; state 15 does

    EXPECT_EQ(decodeError("MonsterDraw", ThingBytes{}.tag("STAT").u8(16)),
              "MonsterDraw: monster state out of range at offset 5");
    EXPECT_EQ(decodeError("MonsterDraw", ThingBytes{}.tag("STAT").u8(1).str("a").str("b").append(facing(0))),
              "MonsterDraw: unexpected end of data (need 4 bytes, have 0) at offset " +
                  std::to_string(4 + 1 + 2 + 2 + 3 + 4));
}

TEST(ThingDrawData, AnimationSlots) {
    ThingBytes b;
    b.tag("SLOT").u32(0x6).str("Idle").str("dropped").u8(0).u8(0).str("Loop");
    b.tag("SLOT").u32(0x8 | 0x1).str("Fire").str("").u8(1).u8(0).str("OneShot").imageNumber(33);
    b.tag("SLOT").u32(0x2).str("Idle2").str("").u8(0).u8(0).str("Loop"); // replaces slot 0
    b.tag("END ");
    DrawData d = decode("AnimateStateDraw", b);
    EXPECT_EQ(d.slotNames, (std::array<std::string, 3>{"Idle2", "", "Fire"}));
    EXPECT_TRUE(d.slotAnimations[0]);
    EXPECT_FALSE(d.slotAnimations[1]);
    ASSERT_TRUE(d.slotAnimations[2]);
    EXPECT_EQ(d.firstImage()->index, 33);

    EXPECT_EQ(decodeError("AnimateStateDraw", ThingBytes{}.tag("SLOT").u32(0x1)),
              "AnimateStateDraw: animation state without a slot flag at offset 8");
}

TEST(ThingDrawData, PlayerStates) {
    ThingBytes b;
    b.tag("STAT");
    b.str("WALK").u8(1).u8(2).str("Loop");
    b.tag("PART").append(playerPart("NAKED", 1, 1000));
    b.tag("PART").append(playerPart("PLATE_HELM", 1, 2000));
    b.tag("STAT");
    b.str("IDLE").u8(2).u8(0).str("Other");
    b.tag("PART").append(playerPart("STAFF_OBLIVION_ORB", 2, 3000));
    b.tag("PART").append(playerPart("STREET_SNEAKERS", 2, 4000));
    b.tag("PART").append(playerPart("STREET_SNEAKERS", 2, 5000)); // the later frames win
    b.tag("STAT");
    b.str("WALK").u8(0).u8(7).str("OneShot"); // replaces WALK entirely
    b.tag("END ");
    DrawData d = decode("PlayerDraw", b);
    ASSERT_EQ(d.playerStates.size(), 55u);

    ASSERT_TRUE(d.playerStates[0]);
    const PlayerState& idle = *d.playerStates[0];
    EXPECT_EQ(idle.frameCount, 2);
    EXPECT_EQ(idle.kindName, "Other");
    EXPECT_EQ(idle.kind, AnimationKind::Other);
    EXPECT_FALSE(idle.naked);
    ASSERT_TRUE(idle.weaponParts[26]);
    EXPECT_EQ((*idle.weaponParts[26])[7][1].index, 3071);
    ASSERT_TRUE(idle.armorParts[0]);
    EXPECT_EQ((*idle.armorParts[0])[0][0].index, 5000);

    ASSERT_TRUE(d.playerStates[4]);
    const PlayerState& walk = *d.playerStates[4];
    EXPECT_EQ(walk.frameDelay, 7);
    EXPECT_FALSE(walk.naked);
    EXPECT_FALSE(walk.armorParts[22]);
    EXPECT_FALSE(d.firstImage()); // no naked body left
    for (std::size_t s = 0; s < 55; ++s) {
        if (s != 0 && s != 4) {
            EXPECT_FALSE(d.playerStates[s]) << s;
        }
    }
}

TEST(ThingDrawData, PlayerStatesEndTagOnlyAndNakedBody) {
    DrawData empty = decode("PlayerDraw", ThingBytes{}.tag("END "));
    ASSERT_EQ(empty.playerStates.size(), 55u);
    for (const auto& state : empty.playerStates)
        EXPECT_FALSE(state);

    ThingBytes b;
    b.tag("STAT").str("HARPOONTHROW").u8(1).u8(0).str("Loop");
    b.tag("PART").append(playerPart("NAKED", 1, 700)).tag("END ");
    DrawData d = decode("PlayerDraw", b);
    ASSERT_TRUE(d.playerStates[54]);
    EXPECT_EQ(d.firstImage()->index, 760); // facing 6 of the naked body
}

TEST(ThingDrawData, PlayerErrors) {
    ThingBytes head;
    head.tag("STAT").str("SIT").u8(1).u8(0).str("");
    const std::size_t headSize = head.size();
    ThingBytes badPart = head;
    badPart.tag("PART").append(playerPart("NAKED ", 1, 0));
    ThingBytes badState;
    badState.tag("STAT").str("FLY");
    ThingBytes missingEnd = head;
    missingEnd.tag("PART").append(playerPart("NAKED", 1, 0));

    EXPECT_EQ(decodeError("PlayerDraw", badPart),
              "PlayerDraw: unknown player part NAKED  at offset " + std::to_string(badPart.size()));
    EXPECT_EQ(decodeError("PlayerDraw", badState), "PlayerDraw: unknown player state FLY at offset 8");
    EXPECT_EQ(
        decodeError("PlayerDraw", missingEnd),
        "PlayerDraw: unexpected end of data (need 4 bytes, have 0) at offset " + std::to_string(missingEnd.size()));
    EXPECT_GT(missingEnd.size(), headSize);
}

TEST(ThingDrawData, FirstImageOfEmptyFacingSixIsNothing) {
    DrawData d;
    d.facingAnimation.emplace();
    d.facingAnimation->facings[0].push_back(ImageRef{5, 0, ""});
    MonsterState state;
    state.animation.facings[6].push_back(ImageRef{9, 0, ""});
    d.monsterStates[3] = state;
    EXPECT_FALSE(d.firstImage());
    d.facingAnimation.reset();
    EXPECT_EQ(d.firstImage()->index, 9);
}

TEST(ThingDrawData, DecodesFromTypeRecord) {
    DrawRecord record{"StaticDraw", {7, 0, 0, 0}};
    EXPECT_EQ(DrawData(record).images.at(0).index, 7);
}

} // namespace
} // namespace qor::things

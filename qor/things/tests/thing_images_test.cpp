#include "qor/core/byte_reader.h"
#include "qor/things/images.h"
#include "qor/things/tests/thing_test_bytes.h"

#include <gtest/gtest.h>

namespace qor::things {
namespace {

using testing::errorOf;
using testing::ThingBytes;

TEST(ThingImages, ImageRefForms) {
    ThingBytes b;
    b.imageNumber(12)
        .imageNamed("Fireball01", 3)
        .u32(0xFFFFFFFE) // -2: numbered form, nothing more read
        .imageNamed("")  // empty name, next field follows at once
        .u8(0x99);
    ByteReader r(b.b, "thing.bin");

    ImageRef numbered = readImageRef(r);
    EXPECT_EQ(numbered.index, 12);
    EXPECT_EQ(numbered.flagByte, 0);
    EXPECT_EQ(numbered.name, "");

    ImageRef named = readImageRef(r);
    EXPECT_EQ(named.index, -1);
    EXPECT_EQ(named.flagByte, 3);
    EXPECT_EQ(named.name, "Fireball01");

    ImageRef negative = readImageRef(r);
    EXPECT_EQ(negative.index, -2);
    EXPECT_EQ(negative.name, "");

    ImageRef emptyName = readImageRef(r);
    EXPECT_EQ(emptyName.index, -1);
    EXPECT_EQ(emptyName.name, "");
    EXPECT_EQ(r.u8(), 0x99);

    ImageRef fresh;
    EXPECT_EQ(fresh.index, -1);
    EXPECT_EQ(fresh.flagByte, 0);
}

TEST(ThingImages, HugeReferenceCountFailsAtEndOfData) {
    ThingBytes b;
    b.imageNumber(1).imageNumber(2);
    ByteReader r(b.b, "thing.bin");
    EXPECT_EQ(errorOf([&] { readImageRefs(r, 0xFFFFFFFFFFFFull); }),
              "thing.bin: unexpected end of data (need 4 bytes, have 0) at offset 8");
}

TEST(ThingImages, AnimationKindNames) {
    const std::pair<const char*, AnimationKind> cases[] = {
        {"OneShot", AnimationKind::OneShot}, {"OneShotRemove", AnimationKind::OneShotRemove},
        {"Loop", AnimationKind::Loop},       {"LoopAndFade", AnimationKind::LoopAndFade},
        {"Random", AnimationKind::Random},   {"Slave", AnimationKind::Slave},
        {"loop", AnimationKind::Other},      {"LoopAndFadeX", AnimationKind::Other},
        {"", AnimationKind::Other},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(animationKindFromName(name), kind) << name;
}

TEST(ThingImages, AnimationAndFacingAnimationByteForms) {
    ThingBytes b;
    // Animation: 2 frames, delay 3, "Loop".
    b.u8(2).u8(3).str("Loop").imageNumber(10).imageNamed("b");
    // Facing animation: 1 frame per facing, delay 0, unknown kind kept by name.
    b.u8(1).u8(0).str("Wobble");
    for (int f = 0; f < 8; ++f)
        b.imageNumber(100 + f);
    // Empty animations: no reference read.
    b.u8(0).u8(9).str("OneShot");
    b.u8(0).u8(9).str("OneShot");
    ByteReader r(b.b, "thing.bin");

    Animation a(r);
    EXPECT_EQ(a.frameDelay, 3);
    EXPECT_EQ(a.kindName, "Loop");
    EXPECT_EQ(a.kind, AnimationKind::Loop);
    ASSERT_EQ(a.frames.size(), 2u);
    EXPECT_EQ(a.frames[0].index, 10);
    EXPECT_EQ(a.frames[1].name, "b");

    FacingAnimation fa(r);
    EXPECT_EQ(fa.kindName, "Wobble");
    EXPECT_EQ(fa.kind, AnimationKind::Other);
    for (int f = 0; f < 8; ++f) {
        ASSERT_EQ(fa.facings[f].size(), 1u);
        EXPECT_EQ(fa.facings[f][0].index, 100 + f);
    }

    Animation empty(r);
    EXPECT_TRUE(empty.frames.empty());
    FacingAnimation emptyFacings(r);
    for (const auto& facing : emptyFacings.facings)
        EXPECT_TRUE(facing.empty());
    EXPECT_TRUE(r.atEnd());
}

TEST(ThingImages, ImageSectionKeepsOrderAndDuplicates) {
    ThingBytes b;
    b.u32(3);
    b.str("Sparkle").u8(1).imageNumber(7);
    b.str("Sparkle").u8(2).u8(1).u8(0).str("OneShot").imageNamed("Spark0");
    b.str("").u8(1).imageNamed("X", 1);
    b.u32(0); // a second, empty section reads nothing more
    ByteReader r(b.b, "thing.bin");
    std::vector<ImageRecord> records;
    readImageSection(r, records);
    readImageSection(r, records);
    EXPECT_TRUE(r.atEnd());

    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, "Sparkle");
    ASSERT_TRUE(records[0].image);
    EXPECT_FALSE(records[0].animation);
    EXPECT_EQ(records[0].image->index, 7);
    EXPECT_EQ(records[1].name, "Sparkle");
    EXPECT_FALSE(records[1].image);
    ASSERT_TRUE(records[1].animation);
    EXPECT_EQ(records[1].animation->kind, AnimationKind::OneShot);
    EXPECT_EQ(records[1].animation->frames.at(0).name, "Spark0");
    EXPECT_EQ(records[2].name, "");
    EXPECT_EQ(records[2].image->flagByte, 1);
}

TEST(ThingImages, ImageSectionErrors) {
    struct Case {
        const char* what;
        std::size_t lead; // bytes before the section body
        ThingBytes bytes;
        std::string error;
    };
    Case cases[] = {
        // The type byte 7 sits at offset 51.
        {"bad record type", 42, ThingBytes{}.zeros(42).u32(1).str("abcd").u8(7),
         "thing.bin: invalid image type 7 at offset 52"},
        {"type 0", 0, ThingBytes{}.u32(1).str("a").u8(0), "thing.bin: invalid image type 0 at offset 7"},
        {"type 255", 0, ThingBytes{}.u32(1).str("a").u8(255), "thing.bin: invalid image type 255 at offset 7"},
        {"count beyond the records", 0, ThingBytes{}.u32(2).str("a").u8(1).imageNumber(0),
         "thing.bin: unexpected end of data (need 1 bytes, have 0) at offset 11"},
        {"cut inside a named reference", 0, ThingBytes{}.u32(1).str("a").u8(1).u32(0xFFFFFFFF).u8(0).u8(5).raw("ab"),
         "thing.bin: unexpected end of data (need 5 bytes, have 2) at offset 13"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(c.bytes.b, "thing.bin");
        r.take(c.lead);
        std::vector<ImageRecord> records;
        EXPECT_EQ(errorOf([&] { readImageSection(r, records); }), c.error);
    }
}

} // namespace
} // namespace qor::things

#include "qorcontent/catalog/draw_sequences.h"
#include "qorcontent/catalog/image_resolver.h"

#include "qor/things/draw_data.h"
#include "qor/video/image_bag.h"
#include "testdata/draw_record_builder.h"

#include <gtest/gtest.h>

using namespace videotools;
using qor::testdata::facingAnimationOf;
using qor::testdata::facingFramesOf;
using qor::testdata::imageNamed;
using qor::testdata::imageNumber;

namespace {

std::vector<qor::video::ImageBagEntry> bagOf(std::vector<std::string> names) {
    std::vector<qor::video::ImageBagEntry> entries;
    for (auto& name : names) {
        qor::video::ImageBagEntry e;
        e.name = std::move(name);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<qor::video::ImageBagEntry> bagOfSize(std::size_t n) {
    return bagOf(std::vector<std::string>(n, "img.pcx"));
}

} // namespace

TEST(ImageResolver, ResolvesByIndexAndByNameAndCounts) {
    const auto entries = bagOf({"Wall.PCX", "wall.bmp", "x.y.pcx", ".hidden"});
    ImageResolver resolver(entries);
    EXPECT_EQ(resolver.resolve(imageNamed("WALL")), 0); // the first image of a name
    EXPECT_EQ(resolver.resolve(imageNamed("wall.tga")), 0);
    EXPECT_EQ(resolver.resolve(imageNamed("X.Y.tga")), 2);
    EXPECT_EQ(resolver.resolve(imageNamed("")), std::nullopt); // empty: nothing counted
    EXPECT_EQ(resolver.unresolved(), 0u);
    EXPECT_EQ(resolver.resolve(imageNumber(4)), -1); // the image count itself
    EXPECT_EQ(resolver.resolve(imageNamed("missing")), -1);
    EXPECT_EQ(resolver.unresolved(), 2u);
    EXPECT_EQ(resolver.resolve(imageNumber(3)), 3);
    EXPECT_TRUE(resolver.referenced(0));
    EXPECT_FALSE(resolver.referenced(1));
    EXPECT_TRUE(resolver.referenced(3));
    EXPECT_EQ(resolver.resolveAll({imageNumber(1), imageNamed(""), imageNamed("nope")}),
              (std::vector<std::int32_t>{1, -1, -1}));
    EXPECT_EQ(stripExtension("a.b.c"), "a.b");
    EXPECT_EQ(stripExtension("abc"), "abc");
    EXPECT_EQ(stripExtension(".pcx"), "");
}

TEST(DrawSequences, PlayerStatesInStateAndPartOrder) {
    const auto entries = bagOfSize(4000);
    ImageResolver resolver(entries);
    qor::things::DrawData data;
    data.kind = qor::things::DrawKind::PlayerStates;
    data.playerStates.resize(55);
    for (const std::size_t s : {4u, 0u}) {
        qor::things::PlayerState state;
        state.frameDelay = static_cast<std::uint8_t>(s + 1);
        state.kindName = std::string("Loop\0junk", 9);
        state.naked = facingFramesOf(2, 100);
        state.weaponParts[8] = facingFramesOf(2, 200); // SWORD
        data.playerStates[s] = state;
    }
    const auto sequences = sequencesOfDrawData(data, resolver);
    ASSERT_EQ(sequences.size(), 4u);
    const char* titles[] = {"IDLE/NAKED", "IDLE/SWORD", "WALK/NAKED", "WALK/SWORD"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sequences[i].title(), titles[i]);
        EXPECT_EQ(sequences[i].trackKind, TrackKind::Direction);
        ASSERT_EQ(sequences[i].tracks.size(), 8u);
        EXPECT_EQ(sequences[i].tracks[6].name, "S");
        EXPECT_EQ(sequences[i].kind, "Loop");
        EXPECT_EQ(sequences[i].state, i < 2 ? 0 : 4);
        EXPECT_EQ(sequences[i].frameDelay, i < 2 ? 1 : 5);
    }
}

TEST(DrawSequences, MonsterSlotAndConditionNames) {
    const auto entries = bagOfSize(400);
    ImageResolver resolver(entries);
    qor::things::DrawData monster;
    monster.kind = qor::things::DrawKind::MonsterStates;
    monster.monsterStates[8] = qor::things::MonsterState{"", "NULL", facingAnimationOf("Loop", 2, 1, 10)};
    monster.monsterStates[9] = qor::things::MonsterState{"NULL", "null", facingAnimationOf("OneShot", 0, 1, 20)};
    monster.monsterStates[12] = qor::things::MonsterState{"Walk", "NULLX", facingAnimationOf("Loop", 1, 1, 30)};
    auto s = sequencesOfDrawData(monster, resolver);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].name, "IDLE");
    EXPECT_EQ(s[0].state, 8);
    EXPECT_EQ(s[0].sound, "");
    EXPECT_TRUE(s[0].info.empty());
    EXPECT_EQ(s[1].name, "DIE");
    EXPECT_EQ(s[1].sound, "null"); // only "NULL" in capitals stands for none
    EXPECT_TRUE(s[1].info.empty());
    EXPECT_EQ(s[2].sound, "NULLX");
    ASSERT_EQ(s[2].info.size(), 1u);
    EXPECT_EQ(s[2].info[0], (std::pair<std::string, std::string>{"storedName", "Walk"}));

    qor::things::DrawData slots;
    slots.kind = qor::things::DrawKind::AnimationSlots;
    slots.slotNames = {"Open", "NULL", ""};
    for (auto& a : slots.slotAnimations)
        a = qor::testdata::animationOf("Loop", 1, 2, 5);
    s = sequencesOfDrawData(slots, resolver);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].name, "Open");
    EXPECT_EQ(s[1].name, "slot_1");
    EXPECT_EQ(s[1].state, 1);
    EXPECT_EQ(s[2].name, "slot_2");

    qor::things::DrawData conditions;
    conditions.kind = qor::things::DrawKind::AnimationList;
    conditions.animations.assign(3, qor::testdata::animationOf("Loop", 3, 1, 7));
    s = sequencesOfDrawData(conditions, resolver);
    ASSERT_EQ(s.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s[static_cast<std::size_t>(i)].name, "condition_" + std::to_string(i));
        EXPECT_EQ(s[static_cast<std::size_t>(i)].state, i);
        EXPECT_EQ(s[static_cast<std::size_t>(i)].frameDelay, 3);
    }
}

TEST(DrawSequences, SimpleKindsAndEmptyAnimationList) {
    const auto entries = bagOfSize(10);
    ImageResolver resolver(entries);
    qor::things::DrawData data;
    data.kind = qor::things::DrawKind::StaticImage;
    data.images = {imageNamed("missing")};
    auto s = sequencesOfDrawData(data, resolver);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].name, "image");
    EXPECT_EQ(s[0].frameDelay, -1);
    EXPECT_EQ(s[0].tracks.at(0).frames, (std::vector<std::int32_t>{-1}));

    data.kind = qor::things::DrawKind::ImageVariants;
    data.images = {imageNumber(1), imageNumber(2)};
    s = sequencesOfDrawData(data, resolver);
    EXPECT_EQ(s.at(0).name, "images");

    // One animation kind whose list came out empty gives nothing to read past.
    data = {};
    data.kind = qor::things::DrawKind::OneAnimation;
    EXPECT_TRUE(sequencesOfDrawData(data, resolver).empty());
    data.kind = qor::things::DrawKind::Unknown;
    EXPECT_TRUE(sequencesOfDrawData(data, resolver).empty());
}

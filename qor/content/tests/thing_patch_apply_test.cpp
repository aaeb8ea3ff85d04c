#include "qor/content/thing_patch_apply.h"

#include "qor/content/packs_in_use.h"
#include "qor/things/thing_db.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::content {
namespace {

using Lines = std::vector<std::string>;
using things::ImageRef;
using things::ThingDb;

ThingDb sampleDb() {
    testdata::ThingDbBuilder b;
    b.addType("Apple", {"CLASS = FOOD", "Speed = 1", "Speed = 1", "MASS = 1"});
    b.addType("Pear", {"CLASS = FOOD", "SUBCLASS = APPLE"});
    b.addType("Icon", {"CLASS = TREASURE"}).menuIcon = ImageRef{5, 0, {}};
    b.db.buildIndex();
    return b.db;
}

struct Applied {
    ThingDb db = sampleDb();
    ThingPatchResult result;
};

Applied apply(std::string_view text) {
    Applied run;
    ProblemList parseProblems;
    const auto blocks =
        parseThingPatch(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &parseProblems);
    EXPECT_TRUE(parseProblems.empty()) << text;
    applyThingPatch(run.result, run.db, blocks);
    return run;
}

std::string problemOf(std::string_view text) {
    Applied run = apply(text);
    return run.result.problems.size() == 1 ? run.result.problems[0]
                                           : "<" + std::to_string(run.result.problems.size()) + " problems>";
}

TEST(ThingPatchApply, LinesOnExistingTypes) {
    Applied run = apply("Apple\n  speed = 3\n  GLOW = 3\n  -MASS\nEND\n");
    EXPECT_TRUE(run.result.problems.empty());
    EXPECT_EQ(run.result.changed, (Lines{"Apple.SPEED", "Apple.GLOW", "Apple.MASS"}));
    EXPECT_EQ(run.result.warnings, Lines{"Apple.GLOW: not a key GAME.EXE reads (the stock game ignores it)"});
    EXPECT_EQ(run.db.types[0].lines, (Lines{"CLASS = FOOD", "Speed = 3", "Speed = 3", "GLOW = 3"}));
    run = apply("Pear\n  SPEED = 3\nEND\n");
    EXPECT_EQ(run.db.types[1].lines.back(), "SPEED = 3");

    // A line of 255 bytes fits; 256 do not.
    run = apply("Pear\n  PRETTYNAME = " + std::string(255 - 13, 'x') + "\nEND\n");
    EXPECT_TRUE(run.result.problems.empty());
    EXPECT_EQ(problemOf("Pear\n  PRETTYNAME = " + std::string(256 - 13, 'x') + "\nEND\n"),
              "Pear.PRETTYNAME: longer than thing.bin's 255 bytes a line");
}

TEST(ThingPatchApply, RefusedLines) {
    const struct {
        std::string patch;
        std::string problem;
    } cases[] = {
        {"Apple\n  -SPEEDY\nEND\n", "Apple.SPEEDY: the type has no SPEEDY to remove"},
        {"Apple\n  -WEIGHT\nEND\n", "Apple.WEIGHT: the type has no WEIGHT to remove"},
        {"Apple\n  draw = x\nEND\n", "Apple.DRAW: DRAW isn't changed by a patch"},
        {"NEW Plum LIKE Apple\n  DRAW = x\nEND\n", "Plum.DRAW: DRAW isn't changed by a patch"},
        {"Apple\n  CLASS = FOOD\nEND\n",
         "Apple.CLASS: a type's CLASS never changes (every player's game and the maps rely on it); a new type "
         "chooses its own in its NEW record"},
        {"Apple\n  S.P = 1\nEND\n", "Apple.S.P: not a key GAME.EXE reads (the stock game ignores it)"},
        {"Apple\n  SPEED = fast\nEND\n",
         "Apple.SPEED: a whole number from 0 to 2147483647 (the game reads only the digits)"},
        {"Apple\n  MENUICON = 12\nEND\n",
         "Apple.MENUICON: a type given a MENUICON starts being saved (can't be added)"},
        {"Icon\n  -MENUICON\nEND\n",
         "Icon.MENUICON: a type without its MENUICON drops out of saves (can't be taken away)"},
        {"Apple\n  PRETTYIMAGE = -1\nEND\n", "Apple.PRETTYIMAGE: an image is a video.bag index"},
        {"Apple\n  PRETTYIMAGE = icon\nEND\n", "Apple.PRETTYIMAGE: an image is a video.bag index"},
        {"Apple\n  -PRETTYIMAGE\nEND\n", "Apple.PRETTYIMAGE: the type has no PRETTYIMAGE to remove"},
        {"apple\n  SPEED = 1\nEND\n",
         "apple: thing.bin has no such type (a new one is added with NEW apple LIKE <type>)"},
        {"NEW apple LIKE Pear\nEND\n", "NEW apple: thing.bin has a type of that name already"},
        {"NEW Fruit LIKE pear\nEND\n", "NEW Fruit: thing.bin has no type pear to make it like"},
        {"NEW 9Fruit LIKE Pear\nEND\n",
         "NEW 9Fruit: a new type's name is letters, digits and '_', starting with a letter"},
        {"NEW Plum LIKE Pear\n  -MENUICON\nEND\n", "Plum.MENUICON: the type has no MENUICON to remove"},
    };
    for (const auto& c : cases) {
        if (c.patch.find("S.P") != std::string::npos) {
            // An unknown key only warns.
            Applied run = apply(c.patch);
            EXPECT_TRUE(run.result.problems.empty());
            EXPECT_EQ(run.result.warnings, Lines{c.problem});
            continue;
        }
        EXPECT_EQ(problemOf(c.patch), c.problem) << c.patch;
    }
}

TEST(ThingPatchApply, ImagesOfExistingTypes) {
    Applied run = apply("Icon\n  MENUICON = 12\n  PRETTYIMAGE = 40\nEND\n");
    EXPECT_TRUE(run.result.problems.empty());
    EXPECT_EQ(run.db.types[2].menuIcon, (ImageRef{12, 0, {}}));
    EXPECT_EQ(run.db.types[2].prettyImage, (ImageRef{40, 0, {}}));
    run = apply("NEW Plum LIKE Icon\n  -MENUICON\nEND\nNEW Kiwi LIKE Apple\n  MENUICON = 3\nEND\n");
    EXPECT_TRUE(run.result.problems.empty());
    EXPECT_FALSE(run.db.find("Plum")->menuIcon);
    EXPECT_EQ(run.db.find("Kiwi")->menuIcon, (ImageRef{3, 0, {}}));
}

TEST(ThingPatchApply, NewTypesAreCopiesAppendedInOrder) {
    // A change block for a type the same file adds, before its NEW block; a
    // NEW type like an earlier NEW type.
    Applied run = apply(
        "Plum\n  SPEED = 9\nEND\n"
        "NEW Plum LIKE Pear\n  CLASS = FOOD+WEAPON\n  SPEED = 4\nEND\n"
        "NEW Damson LIKE Plum\nEND\n");
    EXPECT_TRUE(run.result.problems.empty());
    EXPECT_EQ(run.result.added, (Lines{"Plum", "Damson"}));
    EXPECT_EQ(run.result.changed, Lines{"Plum.SPEED"}); // a new type's own lines are no changes
    ASSERT_EQ(run.db.types.size(), 5u);
    EXPECT_EQ(run.db.types[3].name, "Plum");
    EXPECT_EQ(run.db.types[3].lines, (Lines{"CLASS = FOOD+WEAPON", "SUBCLASS = APPLE", "SPEED = 9"}));
    EXPECT_EQ(run.db.types[4].lines, (Lines{"CLASS = FOOD+WEAPON", "SUBCLASS = APPLE", "SPEED = 4"}));
    EXPECT_EQ(run.db.find("Damson"), &run.db.types[4]);
    EXPECT_EQ(run.db.indexedTypeCount, 5);
    EXPECT_NE(run.db.types[4].classBits(), 0u);

    // Of two blocks of one name the second is refused once the first was
    // added, and can succeed when the first was refused.
    run = apply("NEW Plum LIKE Pear\nEND\nNEW Plum LIKE Apple\nEND\n");
    EXPECT_EQ(run.result.problems, Lines{"NEW Plum: thing.bin has a type of that name already"});
    run = apply("NEW Plum LIKE Pear\n  SPEED = x\n  WEIGHT = 999\nEND\nNEW Plum LIKE Apple\nEND\n");
    EXPECT_EQ(run.result.problems.size(), 2u); // both refused lines of the first block
    EXPECT_EQ(run.result.added, Lines{"Plum"});
    EXPECT_EQ(run.db.find("Plum")->lines, sampleDb().types[0].lines);
}

TEST(ThingPatchApply, TypeCountLimit) {
    testdata::ThingDbBuilder b;
    for (std::size_t i = 0; i < kMaxThingTypes - 1; ++i)
        b.addType("T" + std::to_string(i));
    b.db.buildIndex();
    const std::string two = "NEW X LIKE T0\nEND\nNEW Y LIKE T1\nEND\n";
    const auto blocks = parseThingPatch(reinterpret_cast<const std::uint8_t*>(two.data()), two.size(), nullptr);
    ThingPatchResult result;
    applyThingPatch(result, b.db, blocks);
    EXPECT_EQ(result.added, Lines{"X"});
    EXPECT_EQ(result.problems, Lines{"NEW Y: thing.bin can't have more than 32766 types"});
    EXPECT_EQ(b.db.types.size(), kMaxThingTypes);
}

TEST(ThingPatchApply, TheIndexIsRebuiltOnlyWhenSomethingApplied) {
    Applied run = apply("Apple\n  SPEED = x\nEND\n");
    EXPECT_EQ(run.db.generation, sampleDb().generation);
    run = apply("Apple\n  SPEED = 2\nEND\n");
    EXPECT_EQ(run.db.generation, sampleDb().generation + 1);
}

TEST(ThingDbCopy, IsDeepAndKeepsItsIndex) {
    const ThingDb source = sampleDb();
    ThingDb copy(source);
    EXPECT_EQ(copy.find("Pear"), &copy.types[1]);
    copy.types[0].lines[0] = "CLASS = MONSTER";
    copy.types.erase(copy.types.begin() + 1);
    EXPECT_EQ(source.types[0].lines[0], "CLASS = FOOD");
    EXPECT_EQ(source.types.size(), 3u);
    EXPECT_EQ(source.find("Pear"), &source.types[1]);
    // An appended type is found by scanning until the index is rebuilt.
    ThingDb grown(source);
    grown.types.push_back(grown.types[0]);
    grown.types.back().name = "Added";
    EXPECT_EQ(grown.find("Added"), &grown.types.back());
    grown.buildIndex();
    EXPECT_EQ(grown.indexedTypeCount, 4);
    EXPECT_EQ(grown.find("Added"), &grown.types.back());
}

TEST(PacksInUseDigest, CoversEveryPartOfTheAddedTypes) {
    ThingDb db = sampleDb();
    EXPECT_EQ(addedTypesDigest(db, 3), 0u);
    db.types.push_back(db.types[0]);
    db.types.back().name = "A";
    db.types.push_back(db.types[1]);
    db.types.back().name = "B";
    db.types.back().draw = things::DrawRecord{"StaticDraw", {1, 2, 3}};
    db.types.back().menuIcon = ImageRef{7, 0, {}};
    const std::uint64_t base = addedTypesDigest(db, 3);
    EXPECT_NE(base, 0u);
    EXPECT_EQ(addedTypesDigest(ThingDb(db), 3), base);

    auto changed = [&](auto change) {
        ThingDb other = db;
        change(other);
        return addedTypesDigest(other, 3) != base;
    };
    EXPECT_TRUE(changed([](ThingDb& d) { d.types[3].lines[1] = "Speed = 2"; }));
    EXPECT_TRUE(changed([](ThingDb& d) { d.types[4].draw->bytes[2] = 4; }));
    EXPECT_TRUE(changed([](ThingDb& d) { d.types[4].menuIcon->index = 8; }));
    EXPECT_TRUE(changed([](ThingDb& d) { std::swap(d.types[3], d.types[4]); }));
    EXPECT_TRUE(changed([](ThingDb& d) {
        d.types[0].name = "Stock";
        d.types.erase(d.types.begin());
    }));
    EXPECT_FALSE(changed([](ThingDb& d) { d.types[0].lines.push_back("stock only"); }));
}

TEST(PacksInUseDigest, AHashOfZeroIsReportedAsOne) {
    // One stock type, then one added type without lines, draw or images,
    // whose sixteen name bytes were found by a collision search so that the
    // hash comes out as 0.
    ThingDb db;
    db.types.emplace_back().name = "Stock";
    db.types.emplace_back().name = std::string("\xa0\x9b\x60\x67\xff\x53\x8d\x2a\xe7\x26\x73\x62\xcc\xfe\x16\xa7", 16);
    EXPECT_EQ(addedTypesDigest(db, 1), 1u);
    db.types.back().name.back() = '\0';
    EXPECT_NE(addedTypesDigest(db, 1), 1u);
}

} // namespace
} // namespace qor::content

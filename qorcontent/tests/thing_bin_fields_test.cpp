// Every field of every thing.bin record kind, one at a time, through the
// content tool's writer and the game's reader: a field one side drops, moves
// or reads into another field fails here. The reader lives in qor_things and
// the writer here, so this walk is what keeps the two layouts in step.

#include "qorcontent/thing_bin_writer.h"

#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The number of fields of an aggregate, counted by how many initialisers it
// takes: a record that gains a field fails the case count below until the
// field has a case. (Outside the unnamed namespace: the conversion is only
// ever named in unevaluated code and has no definition.)
namespace field_walk {

struct AnyField {
    template <class T>
    operator T() const;
};

template <class T, class... Fields>
consteval std::size_t fieldCount() {
    if constexpr (requires { T{Fields{}..., AnyField{}}; })
        return fieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

} // namespace field_walk

namespace {

namespace things = qor::things;
using field_walk::fieldCount;

things::ImageRef named(std::string name, std::uint8_t flagByte) {
    return {-1, flagByte, std::move(name)};
}

struct FieldCase {
    std::string field;
    std::function<void(things::ThingDb&)> change;
};

// The base: one record of each kind, every optional part empty.
qor::testdata::ThingDbBuilder base() {
    qor::testdata::ThingDbBuilder b;
    b.addFloor("Plain");
    b.addEdge("Border");
    b.addWall("Stone");
    b.addSound("Hit", {"HitSample"});
    b.addSoundOverride("Hit");
    b.addSpell(27);
    b.addAbility("ABILITY_WARCRY");
    b.addNamedImage("Spark", things::ImageRef{5, 0, ""});
    b.addType("Rock", {"CLASS = IMMOBILE"});
    return b;
}

std::vector<FieldCase> everyField() {
    using DB = things::ThingDb;
    std::vector<FieldCase> c;
    auto add = [&](std::string field, std::function<void(DB&)> change) { c.push_back({std::move(field), change}); };

    // ImageRef, through a floor's first image.
    add("ImageRef.index", [](DB& d) { d.floors[0].images[0].index = 0x01020304; });
    add("ImageRef.flagByte", [](DB& d) { d.floors[0].images[0] = named("", 0x9C); });
    add("ImageRef.name", [](DB& d) { d.floors[0].images[0] = named("FloorArt", 0); });

    add("FloorRecord.name", [](DB& d) { d.floors[0].name = "Marble"; });
    add("FloorRecord.minimapColour", [](DB& d) { d.floors[0].minimapColour = {0x11, 0x22, 0x33}; });
    add("FloorRecord.material", [](DB& d) { d.floors[0].material = 0xA1B2C3D4; });
    add("FloorRecord.flags", [](DB& d) { d.floors[0].flags = 0x80000001; });
    add("FloorRecord.extraByte", [](DB& d) { d.floors[0].extraByte = 0xE1; });
    add("FloorRecord.columns", [](DB& d) { d.floors[0].columns = 3, d.floors[0].images.resize(3, {7, 0, ""}); });
    add("FloorRecord.rows", [](DB& d) { d.floors[0].rows = 2, d.floors[0].images.resize(2, {8, 0, ""}); });
    add("FloorRecord.frames", [](DB& d) { d.floors[0].frames = 4, d.floors[0].images.resize(4, {9, 0, ""}); });
    add("FloorRecord.lastByte", [](DB& d) { d.floors[0].lastByte = 0xF2; });
    add("FloorRecord.images", [](DB& d) { d.floors[0].images[0] = {77, 0, ""}; });

    add("EdgeRecord.name", [](DB& d) { d.edges[0].name = "Trim"; });
    add("EdgeRecord.material", [](DB& d) { d.edges[0].material = 0x0BADF00D; });
    add("EdgeRecord.flags", [](DB& d) { d.edges[0].flags = 0x40000002; });
    add("EdgeRecord.extraByte1", [](DB& d) { d.edges[0].extraByte1 = 0xE2; });
    add("EdgeRecord.frames", [](DB& d) { d.edges[0].frames = 2, d.edges[0].images.resize(8, {3, 0, ""}); });
    add("EdgeRecord.extraByte2", [](DB& d) { d.edges[0].extraByte2 = 0xE3; });
    add("EdgeRecord.extraByte3", [](DB& d) { d.edges[0].extraByte3 = 0xE4; });
    add("EdgeRecord.columns", [](DB& d) { d.edges[0].columns = 2, d.edges[0].images.resize(6, {4, 0, ""}); });
    add("EdgeRecord.rows", [](DB& d) { d.edges[0].rows = 3, d.edges[0].images.resize(8, {5, 0, ""}); });
    add("EdgeRecord.images", [](DB& d) { d.edges[0].images.back() = named("EdgeArt", 1); });

    things::WallImage placed{-12, 345, named("WallArt", 2)};
    add("WallImage.offsetX", [](DB& d) { d.walls[0].directions[0][0][1].offsetX = -70000; });
    add("WallImage.offsetY", [](DB& d) { d.walls[0].directions[0][0][2].offsetY = 70000; });
    add("WallImage.image", [](DB& d) { d.walls[0].directions[0][0][3].image = {123456, 0, ""}; });
    add("WallRecord.name", [](DB& d) { d.walls[0].name = "Brick"; });
    add("WallRecord.flags", [](DB& d) { d.walls[0].flags = 4; });
    add("WallRecord.material", [](DB& d) { d.walls[0].material = 0x12345678; });
    add("WallRecord.value3", [](DB& d) { d.walls[0].value3 = 0x87654321; });
    add("WallRecord.extraByte1", [](DB& d) { d.walls[0].extraByte1 = 0xE5; });
    add("WallRecord.health", [](DB& d) { d.walls[0].health = 200; });
    add("WallRecord.debris", [](DB& d) { d.walls[0].debris = {"Rubble", "Dust"}; });
    add("WallRecord.openSound", [](DB& d) { d.walls[0].openSound = "DoorOpen"; });
    add("WallRecord.closeSound", [](DB& d) { d.walls[0].closeSound = "DoorClose"; });
    add("WallRecord.breakSound", [](DB& d) { d.walls[0].breakSound = "WallBreak"; });
    add("WallRecord.randomVariations", [](DB& d) { d.walls[0].randomVariations = 3; });
    add("WallRecord.directions", [placed](DB& d) { d.walls[0].directions[14] = {{placed, placed, placed, placed}}; });

    add("SoundRecord.name", [](DB& d) { d.sounds[0].name = "Swing"; });
    add("SoundRecord.hearing", [](DB& d) { d.sounds[0].hearing = 0xFEDC; });
    add("SoundRecord.volume", [](DB& d) { d.sounds[0].volume = 99; });
    add("SoundRecord.range", [](DB& d) { d.sounds[0].range = -300; });
    add("SoundRecord.maxInstances", [](DB& d) { d.sounds[0].maxInstances = -3; });
    add("SoundRecord.pitchLow", [](DB& d) { d.sounds[0].pitchLow = -20; });
    add("SoundRecord.pitchHigh", [](DB& d) { d.sounds[0].pitchHigh = 30; });
    add("SoundRecord.priority", [](DB& d) { d.sounds[0].priority = -5; });
    add("SoundRecord.samples", [](DB& d) { d.sounds[0].samples = {"A", "B", "C"}; });

    add("SoundOverrideRecord.name", [](DB& d) { d.soundOverrides[0].name = "Swing"; });
    add("SoundOverrideRecord.priority", [](DB& d) { d.soundOverrides[0].priority = 0xA1; });
    add("SoundOverrideRecord.flags", [](DB& d) { d.soundOverrides[0].flags = 0xA2; });
    add("SoundOverrideRecord.volume", [](DB& d) { d.soundOverrides[0].volume = 0xA3; });
    add("SoundOverrideRecord.maxInstances", [](DB& d) { d.soundOverrides[0].maxInstances = 0xA4; });
    add("SoundOverrideRecord.loops", [](DB& d) { d.soundOverrides[0].loops = 0xA5; });
    add("SoundOverrideRecord.pitch", [](DB& d) { d.soundOverrides[0].pitch = {{0xA6, 0xA7}}; });
    add("SoundOverrideRecord.samples", [](DB& d) { d.soundOverrides[0].samples = {{"X", "Y"}}; });
    add("SoundOverrideRecord.delay", [](DB& d) { d.soundOverrides[0].delay = {{0x01020304u, 0xF1F2F3F4u}}; });
    add("SoundOverrideRecord.range", [](DB& d) { d.soundOverrides[0].range = -1234; });
    add("SoundOverrideRecord.hearing", [](DB& d) { d.soundOverrides[0].hearing = 0xBEEF; });

    add("SpellRecord.name", [](DB& d) { d.spells[0].name = "SPELL_BLINK"; });
    add("SpellRecord.manaCost", [](DB& d) { d.spells[0].manaCost = 250; });
    add("SpellRecord.price", [](DB& d) { d.spells[0].price = 0xC0DE; });
    add("SpellRecord.phonemes", [](DB& d) {
        d.spells[0].phonemes = {things::Phoneme::UpLeft, things::Phoneme::DownRight, things::Phoneme::Centre};
    });
    add("SpellRecord.icon", [](DB& d) { d.spells[0].icon = named("IconOff", 3); });
    add("SpellRecord.iconEnabled", [](DB& d) { d.spells[0].iconEnabled = {4242, 0, ""}; });
    add("SpellRecord.flags", [](DB& d) { d.spells[0].flags = 0x00F000F0; });
    add("SpellRecord.title", [](DB& d) { d.spells[0].title = "Spell:Title"; });
    add("SpellRecord.description", [](DB& d) { d.spells[0].description = std::string(300, 'd'); });
    add("SpellRecord.castSound", [](DB& d) { d.spells[0].castSound = "Cast"; });
    add("SpellRecord.onSound", [](DB& d) { d.spells[0].onSound = "On"; });
    add("SpellRecord.offSound", [](DB& d) { d.spells[0].offSound = "Off"; });

    add("AbilityRecord.name", [](DB& d) { d.abilities[0].name = "ABILITY_BERSERKER_CHARGE"; });
    add("AbilityRecord.extraByte", [](DB& d) { d.abilities[0].extraByte = 0xE6; });
    add("AbilityRecord.icons", [](DB& d) { d.abilities[0].icons = {{{1, 0, ""}, named("Mid", 4), {3, 0, ""}}}; });
    add("AbilityRecord.title", [](DB& d) { d.abilities[0].title = "Ability:Title"; });
    add("AbilityRecord.description", [](DB& d) { d.abilities[0].description = std::string(400, 'e'); });
    add("AbilityRecord.abilitySounds", [](DB& d) { d.abilities[0].abilitySounds = {"S1", "S2", "S3"}; });

    add("ImageRecord.name", [](DB& d) { d.images[0].name = "Flash"; });
    add("ImageRecord.image", [](DB& d) { d.images[0].image = named("SparkArt", 5); });
    auto animation = [](std::uint8_t delay, std::string kindName, std::vector<things::ImageRef> frames) {
        things::Animation a;
        a.frameDelay = delay;
        a.kindName = std::move(kindName);
        a.kind = things::animationKindFromName(a.kindName);
        a.frames = std::move(frames);
        return a;
    };
    add("ImageRecord.animation", [=](DB& d) {
        d.images[0].image.reset();
        d.images[0].animation = animation(0, "Loop", {{1, 0, ""}});
    });
    add("Animation.frameDelay", [=](DB& d) {
        d.images[0].image.reset();
        d.images[0].animation = animation(9, "Loop", {{1, 0, ""}});
    });
    add("Animation.kindName", [=](DB& d) {
        d.images[0].image.reset();
        d.images[0].animation = animation(0, "OneShot", {{1, 0, ""}});
    });
    add("Animation.frames", [=](DB& d) {
        d.images[0].image.reset();
        d.images[0].animation = animation(0, "Loop", {{1, 0, ""}, named("Frame2", 6), {3, 0, ""}});
    });

    add("ThingType.name", [](DB& d) { d.types[0].name = "Boulder"; });
    add("ThingType.lines", [](DB& d) { d.types[0].lines.push_back("HEALTH = 5"); });
    add("ThingType.draw", [](DB& d) { d.types[0].draw = things::DrawRecord{"StaticDraw", {1, 2, 3, 4}}; });
    add("DrawRecord.kindName", [](DB& d) { d.types[0].draw = things::DrawRecord{"OtherDraw", {1, 2, 3, 4}}; });
    add("DrawRecord.bytes", [](DB& d) { d.types[0].draw = things::DrawRecord{"StaticDraw", {9, 8, 7, 6, 5}}; });
    add("ThingType.menuIcon", [](DB& d) { d.types[0].menuIcon = things::ImageRef{31, 0, ""}; });
    add("ThingType.prettyImage", [](DB& d) { d.types[0].prettyImage = named("Pretty", 7); });
    return c;
}

TEST(ThingBinFields, EachFieldWrittenIsReadBackIntoTheSameField) {
    const qor::testdata::ThingDbBuilder original = base();
    const std::vector<std::uint8_t> baseBytes = original.plainBytes();
    for (const FieldCase& c : everyField()) {
        SCOPED_TRACE(c.field);
        qor::testdata::ThingDbBuilder changed = original;
        c.change(changed.db);
        changed.db.buildIndex();

        const std::vector<std::uint8_t> bytes = changed.plainBytes();
        EXPECT_NE(bytes, baseBytes) << "the writer drops the field";
        const things::ThingDb read(bytes.data(), bytes.size());
        EXPECT_EQ(read.floors, changed.db.floors);
        EXPECT_EQ(read.edges, changed.db.edges);
        EXPECT_EQ(read.walls, changed.db.walls);
        EXPECT_EQ(read.sounds, changed.db.sounds);
        EXPECT_EQ(read.soundOverrides, changed.db.soundOverrides);
        EXPECT_EQ(read.spells, changed.db.spells);
        EXPECT_EQ(read.abilities, changed.db.abilities);
        EXPECT_EQ(read.images, changed.db.images);
        EXPECT_EQ(read.types, changed.db.types);
    }
}

TEST(ThingBinFields, EveryStoredFieldHasACase) {
    std::map<std::string, std::size_t> cases;
    for (const FieldCase& c : everyField())
        ++cases[c.field.substr(0, c.field.find('.'))];
    const std::map<std::string, std::size_t> fields = {
        {"ImageRef", fieldCount<things::ImageRef>()},
        {"FloorRecord", fieldCount<things::FloorRecord>()},
        {"EdgeRecord", fieldCount<things::EdgeRecord>()},
        {"WallImage", fieldCount<things::WallImage>()},
        {"WallRecord", fieldCount<things::WallRecord>()},
        {"SoundRecord", fieldCount<things::SoundRecord>()},
        {"SoundOverrideRecord", fieldCount<things::SoundOverrideRecord>()},
        {"SpellRecord", fieldCount<things::SpellRecord>()},
        {"AbilityRecord", fieldCount<things::AbilityRecord>()},
        {"ImageRecord", fieldCount<things::ImageRecord>()},
        {"DrawRecord", fieldCount<things::DrawRecord>()},
        // The four bit caches are worked out from the lines, not stored.
        {"ThingType", fieldCount<things::ThingType>() - 4},
        // Not an aggregate (it reads itself): frameDelay, kindName and
        // frames; its kind follows from kindName.
        {"Animation", 3},
    };
    EXPECT_EQ(cases, fields);
}

} // namespace

#include "qorcontent/gamefiles/record_media.h"

#include "testdata/sound_bag_writer.h"
#include "testdata/string_table_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace videotools::content;
namespace things = qor::things;

namespace {

things::ImageRef at(std::int32_t index) {
    things::ImageRef ref;
    ref.index = index;
    return ref;
}

things::ImageRef named(std::string name) {
    things::ImageRef ref;
    ref.name = std::move(name);
    return ref;
}

// One record of each kind with pictures or sounds.
things::ThingDb sampleThings() {
    things::ThingDb db;
    things::ThingType goblin;
    goblin.name = "Goblin";
    goblin.lines = {"CLASS = MONSTER", "HEALTH = 40"};
    goblin.menuIcon = at(7);
    things::ThingType plain;
    plain.name = "Plain";
    things::ThingType byName = plain;
    byName.menuIcon = named("GoblinIcon");
    db.types = {goblin, plain, byName};

    things::SpellRecord spell;
    spell.icon = at(30);
    spell.iconEnabled = at(31);
    things::SpellRecord iconless;
    db.spells = {spell, iconless};

    things::AbilityRecord ability;
    ability.icons = {at(40), at(-1), at(42)};
    db.abilities = {ability};

    things::SoundRecord event;
    event.samples = {"a.wav", "sub/B.WAV"};
    db.sounds = {event, things::SoundRecord{}};

    things::SoundOverrideRecord withFiles, without;
    withFiles.samples = std::vector<std::string>{"x.wav"};
    db.soundOverrides = {withFiles, without};

    things::FloorRecord floor;
    floor.images = {at(1), at(2), named("Grass")};
    db.floors = {floor, things::FloorRecord{}};

    things::EdgeRecord edge;
    edge.images = {at(3), at(4)};
    db.edges = {edge};

    things::WallRecord wall;
    things::WallVariant first{}, second{}, third{};
    first[0].image = at(50);
    first[1].image = at(99);
    second[0].image = at(51);
    third[0].image = at(52);
    wall.directions[0] = {first, second};
    wall.directions[14] = {third};
    db.walls = {wall};

    things::ImageRecord still, animated, both, neither;
    still.image = at(60);
    things::Animation animation;
    animation.frameDelay = 3;
    animation.frames = {at(61), at(62)};
    animated.animation = animation;
    both.image = at(63);
    both.animation = animation;
    db.images = {still, animated, both, neither};
    return db;
}

struct Case {
    const char* what;
    RecordKind kind;
    std::uint32_t id;
    std::vector<std::int32_t> images;
    std::int32_t frameDelay;
    std::vector<std::string> sounds;
};

TEST(RecordMedia, EachKindsPicturesAndSounds) {
    GameFiles files;
    files.things = sampleThings();
    const std::vector<Case> cases = {
        {"type", RecordKind::Type, 0, {7}, 0, {}},
        {"type without icon", RecordKind::Type, 1, {}, 0, {}},
        {"type with a named icon", RecordKind::Type, 2, {}, 0, {}},
        {"spell", RecordKind::Spell, 0, {30}, 0, {}},
        {"spell whose icon is -1", RecordKind::Spell, 1, {}, 0, {}},
        {"ability missing its second icon", RecordKind::Ability, 0, {40, 42}, 15, {}},
        {"sound event", RecordKind::SoundEvent, 0, {}, 0, {"a", "B"}},
        {"sound event without files", RecordKind::SoundEvent, 1, {}, 0, {}},
        {"avnt with files", RecordKind::Avnt, 0, {}, 0, {"x"}},
        {"avnt without", RecordKind::Avnt, 1, {}, 0, {}},
        {"floor", RecordKind::Floor, 0, {1, 2}, 15, {}},
        {"floor without images", RecordKind::Floor, 1, {}, 15, {}},
        {"edge", RecordKind::Edge, 0, {3, 4}, 15, {}},
        {"wall", RecordKind::Wall, 0, {50, 51, 52}, 15, {}},
        {"still image", RecordKind::NamedImage, 0, {60}, 0, {}},
        {"animation", RecordKind::NamedImage, 1, {61, 62}, 3, {}},
        {"image and animation", RecordKind::NamedImage, 2, {63}, 0, {}},
        {"neither", RecordKind::NamedImage, 3, {}, 0, {}},
        {"one past the last type", RecordKind::Type, 3, {}, 0, {}},
        {"one past the last floor", RecordKind::Floor, 2, {}, 0, {}},
        {"negative id", RecordKind::Edge, 0xFFFFFFFFu, {}, 0, {}},
        {"monster", RecordKind::Monster, 0, {}, 0, {}},
        {"file", RecordKind::File, 0, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordMedia media = recordMedia(files, {TableType::Things, c.kind, c.id});
        EXPECT_EQ(media.images, c.images);
        EXPECT_EQ(media.frameDelay, c.frameDelay);
        EXPECT_EQ(media.sounds, c.sounds);
        EXPECT_TRUE(media.text.empty());
    }
}

TEST(RecordMedia, StringsAndSoundsWithoutTheThingDatabase) {
    qor::testdata::CsfWriter csf(3, 2, 1);
    csf.label("Menu:Title", 1).text(u"Caf\u00e9");
    csf.label("Menu:None", 0);
    qor::testdata::TempFolder folder;
    const qor::testdata::SoundBagFiles bag =
        qor::testdata::soundBagOf({{"zap", 22050, {1, 2}}, {"Bell", 22050, {3, 4}}});
    folder.write("Audio.bag", bag.bag);
    folder.write("Audio.idx", bag.index);

    GameFiles files;
    files.strings.emplace(csf.out.b.data(), csf.out.b.size());
    files.audio = std::make_shared<qor::audio::AudioBag>(qor::audio::openAudioBag(folder.path()));
    ASSERT_EQ(files.audio->entries.size(), 2u);

    EXPECT_EQ(recordMedia(files, {TableType::Strings, RecordKind::String, 0}).text, "Caf\xC3\xA9");
    EXPECT_EQ(recordMedia(files, {TableType::Strings, RecordKind::String, 1}).text, "");
    EXPECT_EQ(recordMedia(files, {TableType::Strings, RecordKind::String, 2}).text, "");
    EXPECT_EQ(recordMedia(files, {TableType::Audio, RecordKind::Audio, 1}).sounds,
              (std::vector<std::string>{files.audio->entries[1].name}));
    EXPECT_TRUE(recordMedia(files, {TableType::Audio, RecordKind::Audio, 2}).sounds.empty());
    const RecordMedia type = recordMedia(files, {TableType::Things, RecordKind::Type, 0});
    EXPECT_TRUE(type.images.empty() && type.sounds.empty() && type.text.empty() && type.frameDelay == 0);

    files.strings.reset();
    files.audio.reset();
    EXPECT_EQ(recordMedia(files, {TableType::Strings, RecordKind::String, 0}).text, "");
    EXPECT_TRUE(recordMedia(files, {TableType::Audio, RecordKind::Audio, 0}).sounds.empty());
}

TEST(RecordMedia, TypeText) {
    GameFiles files;
    EXPECT_EQ(typeText(files, {TableType::Things, RecordKind::Type, 0}), "");
    files.things = sampleThings();
    EXPECT_EQ(typeText(files, {TableType::Things, RecordKind::Type, 0}),
              "Goblin\n    CLASS = MONSTER\n    HEALTH = 40\n");
    EXPECT_EQ(typeText(files, {TableType::Things, RecordKind::Type, 1}), "Plain\n");
    EXPECT_EQ(typeText(files, {TableType::Things, RecordKind::Type, 3}), "");
    EXPECT_EQ(typeText(files, {TableType::Things, RecordKind::Type, 0xFFFFFFFFu}), "");
    EXPECT_EQ(typeText(files, {TableType::Things, RecordKind::Spell, 0}), "");
}

} // namespace

#include "testdata/thing_db_builder.h"

#include "testdata/draw_record_builder.h"
#include "testdata/test_key_table.h"

#include "qorcontent/thing_bin_writer.h"

#include "qor/core/files.h"
#include "qor/things/spells.h"

#include <utility>

namespace qor::testdata {

namespace things = qor::things;
using videotools::content::ThingBinLayout;
using videotools::content::ThingBinSection;

things::ThingType& ThingDbBuilder::addType(std::string name, std::vector<std::string> lines) {
    things::ThingType& type = db.types.emplace_back();
    type.name = std::move(name);
    type.lines = std::move(lines);
    return type;
}

things::ThingType& ThingDbBuilder::addTypeOfClass(std::string name, std::string_view classText,
                                                  std::vector<std::string> lines) {
    lines.insert(lines.begin(), "CLASS = " + std::string(classText));
    return addType(std::move(name), std::move(lines));
}

void ThingDbBuilder::addTypePerClass() {
    for (std::string_view name : things::classNames)
        addTypeOfClass("Class" + std::string(name), name);
}

void ThingDbBuilder::addTypePerDrawLayout(std::int32_t firstImage) {
    constexpr things::DrawKind layouts[] = {
        things::DrawKind::StaticImage,   things::DrawKind::ImageVariants,   things::DrawKind::OneAnimation,
        things::DrawKind::AnimationList, things::DrawKind::FacingAnimation, things::DrawKind::PlayerStates,
        things::DrawKind::MonsterStates, things::DrawKind::AnimationSlots,
    };
    std::int32_t image = firstImage;
    for (things::DrawKind kind : layouts) {
        things::DrawRecord draw = sampleDrawRecord(kind, image);
        image += 100;
        things::ThingType& type = addType("Draw" + draw.kindName, {"DESCRIPTION = drawn"});
        type.draw = std::move(draw);
    }
}

things::FloorRecord& ThingDbBuilder::addFloor(std::string name, std::uint8_t columns, std::uint8_t rows,
                                              std::uint8_t frames, std::int32_t firstImage) {
    things::FloorRecord& floor = db.floors.emplace_back();
    floor.name = std::move(name);
    floor.minimapColour = {0x40, 0x80, 0xC0};
    floor.columns = columns;
    floor.rows = rows;
    floor.frames = frames;
    for (std::int32_t i = 0; i < std::int32_t(columns) * rows * frames; ++i)
        floor.images.push_back(imageNumber(firstImage + i));
    return floor;
}

things::EdgeRecord& ThingDbBuilder::addEdge(std::string name, std::uint8_t columns, std::uint8_t rows,
                                            std::uint8_t frames, std::int32_t firstImage) {
    things::EdgeRecord& edge = db.edges.emplace_back();
    edge.name = std::move(name);
    edge.columns = columns;
    edge.rows = rows;
    edge.frames = frames;
    for (std::int32_t i = 0; i < (std::int32_t(columns) + rows) * 2 * frames; ++i)
        edge.images.push_back(imageNumber(firstImage + i));
    return edge;
}

things::WallRecord& ThingDbBuilder::addWall(std::string name, std::uint32_t flags, std::uint8_t health,
                                            std::int32_t firstImage) {
    things::WallRecord& wall = db.walls.emplace_back();
    wall.name = std::move(name);
    wall.flags = flags;
    wall.health = health;
    things::WallVariant variant;
    for (std::int32_t i = 0; i < 4; ++i)
        variant[i] = things::WallImage{0, -i, imageNumber(firstImage + i)};
    wall.directions[0].push_back(variant);
    return wall;
}

things::SoundRecord& ThingDbBuilder::addSound(std::string name, std::vector<std::string> samples) {
    things::SoundRecord& sound = db.sounds.emplace_back();
    sound.name = std::move(name);
    sound.volume = 100;
    sound.samples = std::move(samples);
    return sound;
}

things::SoundOverrideRecord& ThingDbBuilder::addSoundOverride(std::string name) {
    things::SoundOverrideRecord& record = db.soundOverrides.emplace_back();
    record.name = std::move(name);
    return record;
}

things::SpellRecord& ThingDbBuilder::addSpell(std::uint32_t id, std::uint8_t manaCost) {
    things::SpellRecord& spell = db.spells.emplace_back();
    spell.name = std::string(things::spellName(id));
    spell.manaCost = manaCost;
    spell.title = "SPELL:" + spell.name;
    spell.description = "SPELL:" + spell.name + "_DESC";
    return spell;
}

things::AbilityRecord& ThingDbBuilder::addAbility(std::string name) {
    things::AbilityRecord& ability = db.abilities.emplace_back();
    ability.name = std::move(name);
    return ability;
}

things::ImageRecord& ThingDbBuilder::addNamedImage(std::string name, things::ImageRef image) {
    things::ImageRecord& record = db.images.emplace_back();
    record.name = std::move(name);
    record.image = std::move(image);
    return record;
}

things::ImageRecord& ThingDbBuilder::addNamedAnimation(std::string name, things::Animation animation) {
    things::ImageRecord& record = db.images.emplace_back();
    record.name = std::move(name);
    record.animation = std::move(animation);
    return record;
}

void ThingDbBuilder::addSampleContent() {
    addTypePerClass();
    addTypePerDrawLayout();
    things::ThingType& icon = addTypeOfClass("IconType", "FOOD", {"SUBCLASS = APPLE", "WORTH = 5"});
    icon.menuIcon = imageNumber(7);
    icon.prettyImage = imageNamed("PrettyApple");

    addFloor("Plain");
    addFloor("Animated", 2, 2, 2, 20);
    addEdge("Border", 1, 1, 1, 40);
    addWall("Stone", 1, 10, 60);
    addWall("Glass", 4, 2, 70).debris = {"GlassShard"};

    things::SoundRecord& hit = addSound("Hit", {"hit1", "hit2"});
    hit.range = 20;
    addSound("Swing", {"swing"});
    things::SoundOverrideRecord& swing = addSoundOverride("Swing");
    swing.volume = 80;
    swing.samples = std::vector<std::string>{"swing2"};

    things::SpellRecord& fireball = addSpell(27, 30);
    fireball.phonemes = {things::Phoneme::Up, things::Phoneme::Down, things::Phoneme::Left};
    fireball.icon = imageNumber(500);
    fireball.iconEnabled = imageNumber(501);
    fireball.castSound = "FireballCast";
    addSpell(24, 20); // SPELL_LIGHTNING

    things::AbilityRecord& warcry = addAbility("ABILITY_WARCRY");
    warcry.icons = {imageNumber(600), imageNumber(601), imageNumber(602)};
    warcry.abilitySounds = {"WarcryInvoke", "", "WarcryStop"};

    addNamedImage("Spark", imageNumber(700));
    addNamedAnimation("Birdies", animationOf("Loop", 2, 4, 710));
}

ThingBinLayout ThingDbBuilder::layout() const {
    ThingBinLayout layout;
    auto each = [&](std::uint8_t kind, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            layout.sections.push_back(ThingBinSection{kind, i, 1});
    };
    auto all = [&](std::uint8_t kind, std::size_t n) {
        if (n != 0)
            layout.sections.push_back(ThingBinSection{kind, 0, n});
    };
    using namespace videotools::content;
    each(kFloorSection, db.floors.size());
    each(kEdgeSection, db.edges.size());
    each(kWallSection, db.walls.size());
    all(kSoundSection, db.sounds.size());
    each(kSoundOverrideSection, db.soundOverrides.size());
    all(kSpellSection, db.spells.size());
    all(kAbilitySection, db.abilities.size());
    all(kImageSection, db.images.size());
    return layout;
}

std::vector<std::uint8_t> ThingDbBuilder::plainBytes() const {
    return videotools::content::writeThingBin(db, layout());
}

std::vector<std::uint8_t> ThingDbBuilder::fileBytes() const {
    return videotools::content::writeThingBinEnciphered(db, layout(), testKeyTable());
}

std::filesystem::path ThingDbBuilder::writeTo(const std::filesystem::path& folder) const {
    std::filesystem::path path = folder / "thing.bin";
    std::vector<std::uint8_t> bytes = fileBytes();
    qor::writeFile(path, bytes.data(), bytes.size());
    return path;
}

things::ThingDb ThingDbBuilder::parsed() const {
    std::vector<std::uint8_t> bytes = plainBytes();
    return things::ThingDb(bytes.data(), bytes.size());
}

} // namespace qor::testdata

#pragma once

#include "qorcontent/thing_bin_layout.h"

#include "qor/things/draw_data.h"
#include "qor/things/thing_db.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor::testdata {

// Builds a small thing database in memory and gives its "thing.bin" bytes as
// the content tool's writer makes them. Records go into `db` in the order they
// are added, so a type's number is the count of types before it plus one and a
// floor's or wall's number the count before it. The add functions return the
// new record for further changes (valid until the next add of that kind).
class ThingDbBuilder {
public:
    qor::things::ThingDb db;

    // A type with these "KEY = value" lines.
    qor::things::ThingType& addType(std::string name, std::vector<std::string> lines = {});
    // A type with the line "CLASS = classText" first, then `lines`.
    qor::things::ThingType& addTypeOfClass(std::string name, std::string_view classText,
                                           std::vector<std::string> lines = {});
    // One type for each of the 32 class names, named "Class" + the name
    // ("ClassMONSTER"), each with its single CLASS line.
    void addTypePerClass();
    // One type for each draw layout, named "Draw" + the draw kind name of
    // sampleDrawRecord ("DrawStaticDraw", "DrawMonsterDraw", ...), with that
    // record as its DRAW and images numbered from firstImage on, 100 apart.
    void addTypePerDrawLayout(std::int32_t firstImage = 1000);

    // A floor of columns x rows x frames images numbered from firstImage.
    qor::things::FloorRecord& addFloor(std::string name, std::uint8_t columns = 1, std::uint8_t rows = 1,
                                       std::uint8_t frames = 1, std::int32_t firstImage = 1);
    // An edge of (columns + rows) x 2 x frames images numbered from firstImage.
    qor::things::EdgeRecord& addEdge(std::string name, std::uint8_t columns = 1, std::uint8_t rows = 1,
                                     std::uint8_t frames = 1, std::int32_t firstImage = 1);
    // A wall with one variant facing direction 0, its images numbered from firstImage.
    qor::things::WallRecord& addWall(std::string name, std::uint32_t flags = 1, std::uint8_t health = 0,
                                     std::int32_t firstImage = 1);
    qor::things::SoundRecord& addSound(std::string name, std::vector<std::string> samples = {});
    qor::things::SoundOverrideRecord& addSoundOverride(std::string name);
    // A spell record named like spell `id` (its game name).
    qor::things::SpellRecord& addSpell(std::uint32_t id, std::uint8_t manaCost = 10);
    qor::things::AbilityRecord& addAbility(std::string name);
    qor::things::ImageRecord& addNamedImage(std::string name, qor::things::ImageRef image);
    qor::things::ImageRecord& addNamedAnimation(std::string name, qor::things::Animation animation);

    // Every kind of record at once: addTypePerClass, addTypePerDrawLayout, a
    // type with a menu icon and a pretty image ("IconType"), floors "Plain"
    // (1x1x1) and "Animated" (2x2x2), edge "Border", walls "Stone" and
    // "Glass" (flags 4), sounds "Hit" and "Swing", a sound override of
    // "Swing", spells SPELL_FIREBALL and SPELL_LIGHTNING, ability
    // "ABILITY_WARCRY", named image "Spark" and named animation "Birdies".
    void addSampleContent();

    // The sections the writer writes: one FLOR, EDGE, WALL or AVNT section for
    // each such record, one AUD, SPEL, ABIL and IMAG section each holding all
    // records of its kind (none when there are none); the types follow.
    videotools::content::ThingBinLayout layout() const;
    // The deciphered and the enciphered (thing.bin key of testKeyTable())
    // file bytes.
    std::vector<std::uint8_t> plainBytes() const;
    std::vector<std::uint8_t> fileBytes() const;
    // Writes fileBytes() to folder / "thing.bin" and returns that path.
    std::filesystem::path writeTo(const std::filesystem::path& folder) const;
    // The database as a reader gets it from plainBytes() (indexed).
    qor::things::ThingDb parsed() const;
};

} // namespace qor::testdata

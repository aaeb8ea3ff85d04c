#include "qor/things/spells.h"

#include "qor/core/byte_reader.h"
#include "qor/things/record_forms.h"
#include "qor/things/record_memory.h"

#include <algorithm>
#include <string>

namespace qor::things {

const std::array<std::string_view, spellCount> spellNames = {"SPELL_INVALID",
                                                             "SPELL_ANCHOR",
                                                             "SPELL_ARACHNAPHOBIA",
                                                             "SPELL_BLIND",
                                                             "SPELL_BLINK",
                                                             "SPELL_BURN",
                                                             "SPELL_CANCEL",
                                                             "SPELL_CHAIN_LIGHTNING_BOLT",
                                                             "SPELL_CHANNEL_LIFE",
                                                             "SPELL_CHARM",
                                                             "SPELL_CLEANSING_FLAME",
                                                             "SPELL_CLEANSING_MANA_FLAME",
                                                             "SPELL_CONFUSE",
                                                             "SPELL_COUNTERSPELL",
                                                             "SPELL_CURE_POISON",
                                                             "SPELL_DEATH",
                                                             "SPELL_DEATH_RAY",
                                                             "SPELL_DETECT_MAGIC",
                                                             "SPELL_DETONATE",
                                                             "SPELL_DETONATE_GLYPHS",
                                                             "SPELL_DISENCHANT_ALL",
                                                             "SPELL_TURN_UNDEAD",
                                                             "SPELL_DRAIN_MANA",
                                                             "SPELL_EARTHQUAKE",
                                                             "SPELL_LIGHTNING",
                                                             "SPELL_EXPLOSION",
                                                             "SPELL_FEAR",
                                                             "SPELL_FIREBALL",
                                                             "SPELL_FIREWALK",
                                                             "SPELL_FIST",
                                                             "SPELL_FORCE_FIELD",
                                                             "SPELL_FORCE_OF_NATURE",
                                                             "SPELL_FREEZE",
                                                             "SPELL_FUMBLE",
                                                             "SPELL_GLYPH",
                                                             "SPELL_GREATER_HEAL",
                                                             "SPELL_HASTE",
                                                             "SPELL_INFRAVISION",
                                                             "SPELL_INVERSION",
                                                             "SPELL_INVISIBILITY",
                                                             "SPELL_INVULNERABILITY",
                                                             "SPELL_LESSER_HEAL",
                                                             "SPELL_LIGHT",
                                                             "SPELL_CHAIN_LIGHTNING",
                                                             "SPELL_LOCK",
                                                             "SPELL_MARK",
                                                             "SPELL_MARK_1",
                                                             "SPELL_MARK_2",
                                                             "SPELL_MARK_3",
                                                             "SPELL_MARK_4",
                                                             "SPELL_MAGIC_MISSILE",
                                                             "SPELL_SHIELD",
                                                             "SPELL_METEOR",
                                                             "SPELL_METEOR_SHOWER",
                                                             "SPELL_MOONGLOW",
                                                             "SPELL_NULLIFY",
                                                             "SPELL_MANA_BOMB",
                                                             "SPELL_PHANTOM",
                                                             "SPELL_PIXIE_SWARM",
                                                             "SPELL_PLASMA",
                                                             "SPELL_POISON",
                                                             "SPELL_PROTECTION_FROM_ELECTRICITY",
                                                             "SPELL_PROTECTION_FROM_FIRE",
                                                             "SPELL_PROTECTION_FROM_MAGIC",
                                                             "SPELL_PROTECTION_FROM_POISON",
                                                             "SPELL_PULL",
                                                             "SPELL_PUSH",
                                                             "SPELL_OVAL_SHIELD",
                                                             "SPELL_RESTORE_HEALTH",
                                                             "SPELL_RESTORE_MANA",
                                                             "SPELL_RUN",
                                                             "SPELL_SHOCK",
                                                             "SPELL_SLOW",
                                                             "SPELL_SMALL_ZAP",
                                                             "SPELL_STUN",
                                                             "SPELL_SUMMON_BAT",
                                                             "SPELL_SUMMON_BLACK_BEAR",
                                                             "SPELL_SUMMON_BEAR",
                                                             "SPELL_SUMMON_BEHOLDER",
                                                             "SPELL_SUMMON_BOMBER",
                                                             "SPELL_SUMMON_CARNIVOROUS_PLANT",
                                                             "SPELL_SUMMON_ALBINO_SPIDER",
                                                             "SPELL_SUMMON_SMALL_ALBINO_SPIDER",
                                                             "SPELL_SUMMON_EVIL_CHERUB",
                                                             "SPELL_SUMMON_EMBER_DEMON",
                                                             "SPELL_SUMMON_GHOST",
                                                             "SPELL_SUMMON_GIANT_LEECH",
                                                             "SPELL_SUMMON_IMP",
                                                             "SPELL_SUMMON_MECHANICAL_FLYER",
                                                             "SPELL_SUMMON_MECHANICAL_GOLEM",
                                                             "SPELL_SUMMON_MIMIC",
                                                             "SPELL_SUMMON_OGRE",
                                                             "SPELL_SUMMON_OGRE_BRUTE",
                                                             "SPELL_SUMMON_OGRE_WARLORD",
                                                             "SPELL_SUMMON_SCORPION",
                                                             "SPELL_SUMMON_SHADE",
                                                             "SPELL_SUMMON_SKELETON",
                                                             "SPELL_SUMMON_SKELETON_LORD",
                                                             "SPELL_SUMMON_SPIDER",
                                                             "SPELL_SUMMON_SMALL_SPIDER",
                                                             "SPELL_SUMMON_SPITTING_SPIDER",
                                                             "SPELL_SUMMON_STONE_GOLEM",
                                                             "SPELL_SUMMON_TROLL",
                                                             "SPELL_SUMMON_URCHIN",
                                                             "SPELL_SUMMON_WASP",
                                                             "SPELL_SUMMON_WILLOWISP",
                                                             "SPELL_SUMMON_WOLF",
                                                             "SPELL_SUMMON_BLACK_WOLF",
                                                             "SPELL_SUMMON_WHITE_WOLF",
                                                             "SPELL_SUMMON_ZOMBIE",
                                                             "SPELL_SUMMON_VILE_ZOMBIE",
                                                             "SPELL_SUMMON_DEMON",
                                                             "SPELL_SUMMON_LICH",
                                                             "SPELL_SUMMON_DRYAD",
                                                             "SPELL_SUMMON_URCHIN_SHAMAN",
                                                             "SPELL_SWAP",
                                                             "SPELL_TAG",
                                                             "SPELL_TELEPORT_OTHER_TO_MARK_1",
                                                             "SPELL_TELEPORT_OTHER_TO_MARK_2",
                                                             "SPELL_TELEPORT_OTHER_TO_MARK_3",
                                                             "SPELL_TELEPORT_OTHER_TO_MARK_4",
                                                             "SPELL_TELEPORT_POP",
                                                             "SPELL_TELEPORT_TO_MARK_1",
                                                             "SPELL_TELEPORT_TO_MARK_2",
                                                             "SPELL_TELEPORT_TO_MARK_3",
                                                             "SPELL_TELEPORT_TO_MARK_4",
                                                             "SPELL_TELEPORT_TO_TARGET",
                                                             "SPELL_TELEKINESIS",
                                                             "SPELL_TOXIC_CLOUD",
                                                             "SPELL_TRIGGER_GLYPH",
                                                             "SPELL_VAMPIRISM",
                                                             "SPELL_VILLAIN",
                                                             "SPELL_WALL",
                                                             "SPELL_WINK",
                                                             "SPELL_SUMMON_CREATURE",
                                                             "SPELL_MARK_LOCATION",
                                                             "SPELL_TELEPORT_TO_MARKER"};

namespace {

// Built at compile time from the same list, so it is ready before any code runs.
constexpr std::array<SpellNameId, spellCount> sortSpellNames(const std::array<std::string_view, spellCount>& names) {
    std::array<SpellNameId, spellCount> sorted{};
    for (std::uint32_t id = 0; id < spellCount; ++id)
        sorted[id] = SpellNameId{names[id], id};
    std::sort(sorted.begin(), sorted.end(), [](const SpellNameId& a, const SpellNameId& b) { return a.name < b.name; });
    return sorted;
}

} // namespace

const std::array<SpellNameId, spellCount> sortedSpellNames = sortSpellNames(spellNames);

const std::array<std::string_view, guideEntryCount> guideNames = {"Bat",
                                                                  "BlackBear",
                                                                  "Bear",
                                                                  "Beholder",
                                                                  "Bomber",
                                                                  "CarnivorousPlant",
                                                                  "AlbinoSpider",
                                                                  "SmallAlbinoSpider",
                                                                  "EvilCherub",
                                                                  "EmberDemon",
                                                                  "Ghost",
                                                                  "GiantLeech",
                                                                  "Imp",
                                                                  "FlyingGolem",
                                                                  "MechanicalGolem",
                                                                  "Mimic",
                                                                  "GruntAxe",
                                                                  "OgreBrute",
                                                                  "OgreWarlord",
                                                                  "Scorpion",
                                                                  "Shade",
                                                                  "Skeleton",
                                                                  "SkeletonLord",
                                                                  "Spider",
                                                                  "SmallSpider",
                                                                  "SpittingSpider",
                                                                  "StoneGolem",
                                                                  "Troll",
                                                                  "Urchin",
                                                                  "Wasp",
                                                                  "WillOWisp",
                                                                  "Wolf",
                                                                  "BlackWolf",
                                                                  "WhiteWolf",
                                                                  "Zombie",
                                                                  "VileZombie",
                                                                  "Demon",
                                                                  "Lich",
                                                                  "WizardGreen",
                                                                  "UrchinShaman"};

std::string_view spellName(std::uint32_t id) {
    return id < spellCount ? spellNames[id] : std::string_view{};
}

std::optional<std::uint32_t> spellId(std::string_view name) {
    auto it = std::lower_bound(sortedSpellNames.begin(), sortedSpellNames.end(), name,
                               [](const SpellNameId& entry, std::string_view n) { return entry.name < n; });
    if (it != sortedSpellNames.end() && it->name == name)
        return it->id;
    return std::nullopt;
}

std::span<const std::uint32_t> guideCompanions(std::uint32_t entry) {
    static constexpr std::uint32_t spiderCompanions[] = {7, 8, 25, 26};
    if (entry == 24)
        return spiderCompanions;
    return {};
}

namespace {

std::string readLongString(ByteReader& reader) {
    std::uint16_t n = reader.u16();
    chargeRecordMemory(stringHeapBytes(n));
    return reader.string(n);
}

SpellRecord readSpell(ByteReader& reader) {
    SpellRecord spell;
    spell.name = readShortString(reader);
    spell.manaCost = reader.u8();
    spell.price = reader.u16();
    std::uint8_t phonemeCount = reader.u8();
    auto phonemes = reader.take(phonemeCount);
    for (std::uint8_t p : phonemes)
        if (p > 8)
            reader.fail("invalid phoneme " + std::to_string(p));
    reserveCharged(spell.phonemes, phonemes.size());
    for (std::uint8_t p : phonemes)
        spell.phonemes.push_back(static_cast<Phoneme>(p));
    spell.icon = readImageRef(reader);
    spell.iconEnabled = readImageRef(reader);
    spell.flags = reader.u32();
    spell.title = readShortString(reader);
    spell.description = readLongString(reader);
    spell.castSound = readShortString(reader);
    spell.onSound = readShortString(reader);
    spell.offSound = readShortString(reader);
    return spell;
}

AbilityRecord readAbility(ByteReader& reader) {
    AbilityRecord ability;
    ability.name = readShortString(reader);
    ability.extraByte = reader.u8();
    for (ImageRef& icon : ability.icons)
        icon = readImageRef(reader);
    ability.title = readShortString(reader);
    ability.description = readLongString(reader);
    for (std::string& sound : ability.abilitySounds)
        sound = readShortString(reader);
    return ability;
}

SoundRecord readSound(ByteReader& reader) {
    SoundRecord sound;
    sound.name = readShortString(reader);
    sound.hearing = reader.u16();
    sound.volume = reader.u8();
    sound.range = static_cast<std::int16_t>(reader.u16());
    sound.maxInstances = static_cast<std::int8_t>(reader.u8());
    sound.pitchLow = static_cast<std::int8_t>(reader.u8());
    sound.pitchHigh = static_cast<std::int8_t>(reader.u8());
    sound.priority = static_cast<std::int8_t>(reader.u8());
    for (;;) {
        std::string sample = readShortString(reader);
        if (sample.empty())
            break;
        chargeGrowth(sound.samples);
        sound.samples.push_back(std::move(sample));
    }
    return sound;
}

// Counts are trusted for reservations only as far as the bytes left could
// hold that many of the smallest records; a count larger than the data fails
// at the end of the data.
template <typename Record, typename Read>
void readCountedSection(ByteReader& reader, std::vector<Record>& records, std::uint64_t count,
                        std::uint64_t minRecordBytes, Read read) {
    reserveCharged(records, std::min(count, reader.remaining() / minRecordBytes));
    for (std::uint64_t i = 0; i < count; ++i) {
        Record record = read(reader);
        chargeGrowth(records);
        records.push_back(std::move(record));
    }
}

// The smallest byte forms of the counted records.
constexpr std::uint64_t minSpellBytes = 1 + 1 + 2 + 1 + 4 + 4 + 4 + 1 + 2 + 3;
constexpr std::uint64_t minAbilityBytes = 1 + 1 + 3 * 4 + 1 + 2 + 3;
constexpr std::uint64_t minSoundBytes = 1 + 2 + 1 + 2 + 4 + 1;

} // namespace

void readSpellSection(ByteReader& reader, std::vector<SpellRecord>& records) {
    readCountedSection(reader, records, reader.u32(), minSpellBytes, readSpell);
}

void readAbilitySection(ByteReader& reader, std::vector<AbilityRecord>& records) {
    readCountedSection(reader, records, reader.u32(), minAbilityBytes, readAbility);
}

void readSoundSection(ByteReader& reader, std::vector<SoundRecord>& records) {
    // A negative count reads nothing.
    const auto count = static_cast<std::int32_t>(reader.u32());
    readCountedSection(reader, records, count < 0 ? 0 : static_cast<std::uint64_t>(count), minSoundBytes, readSound);
}

} // namespace qor::things

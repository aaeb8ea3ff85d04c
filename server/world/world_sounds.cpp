#include "server/world/world_sounds.h"
#include "server/world/sound_rules.h"

#include "server/world/world.h"

#include "qor/audio/sound_names.h"
#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/net/game_messages.h"
#include "qor/net/message_codec.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/sound_set_db.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t noiseCap = 128;
constexpr std::uint32_t ownerWalkSteps = 16;

// Material bits of the thing database.
namespace material {
enum : std::uint16_t {
    FLESH = 0x1,
    CLOTH = 0x2,
    ANIMAL_HIDE = 0x4,
    WOOD = 0x8,
    METAL = 0x10,
    STONE = 0x20,
    EARTH = 0x40,
    SNOW = 0x400,
    MAGIC = 0x1000,
    DIAMOND = 0x2000,
    NONE = 0x4000,
};
}

constexpr std::uint32_t armorSubclassBreastplate = 0x4;
constexpr std::uint32_t armorSubclassBoots = 0x20;

// Setting of a sound id; ids past the table use entry 0.
const SoundSetting* settingOf(const SoundSetting* table, std::uint32_t sound) {
    if (table == nullptr)
        return nullptr;
    return &table[sound < qor::audio::kSoundSettingCount ? sound : 0];
}

// A chosen copy of a sound for one listener.
struct Instance {
    std::uint32_t sound = 0;
    std::uint32_t event = 0; // index into soundEvents
    std::int32_t volume = 0; // half the loudness, as sent
};

// Reused from call to call so that choosing a client's sounds allocates
// nothing once it has grown to a frame's size.
thread_local std::vector<Instance> scratchInstances;
// An event within a listener's reach: its index, half its loudness there and
// its squared distance.
struct Heard {
    std::uint32_t event = 0;
    std::int32_t half = 0;
    double squared = 0;
};
thread_local std::vector<Heard> scratchHeard;

void appendAudioMessage(std::vector<std::uint8_t>& out, bool own, std::int8_t pan, std::uint32_t sound,
                        std::int32_t half) {
    const auto word = static_cast<std::uint16_t>((sound & 0x3FFu) | (static_cast<std::uint32_t>(half) << 10));
    const auto panByte = static_cast<std::uint8_t>(pan);
    qor::ByteWriter w;
    w.bytes.swap(out);
    if (own)
        qor::net::encode(qor::net::AudioPlayerEvent{panByte, word}, w);
    else
        qor::net::encode(qor::net::AudioEvent{panByte, word}, w);
    out.swap(w.bytes);
}

} // namespace

namespace {

// The loudness at `squared` units squared from a sound of range r, for a
// positive r and a square short of r's.
inline std::int32_t loudnessWithin(std::int32_t r, double squared) {
    const double d = std::sqrt(squared);
    // The whole part of d reaches r exactly when d does (r is whole); NaN is out of reach.
    if (!(d < static_cast<double>(r)))
        return 0;
    const std::int64_t whole = static_cast<std::int64_t>(d);
    // 0 <= whole < r: the 32-bit division gives the same quotient when
    // 100 r fits, and costs a fraction of the 64-bit one.
    if (r <= 42949672) {
        const auto v =
            static_cast<std::uint32_t>(r - static_cast<std::int32_t>(whole)) * 100u / static_cast<std::uint32_t>(r);
        return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 100));
    }
    const std::int64_t v = (static_cast<std::int64_t>(r) - whole) * 100 / r;
    return static_cast<std::int32_t>(std::min<std::int64_t>(v, 100));
}

inline double squaredDistance(float sx, float sy, double lx, double ly) {
    const double dx = static_cast<double>(sx) - lx;
    const double dy = static_cast<double>(sy) - ly;
    return dx * dx + dy * dy + 0.1;
}

inline std::int32_t volumeAt(const SoundSetting& setting, float sx, float sy, float lx, float ly) {
    const std::int32_t r = setting.range;
    if (r <= 0)
        return 0;
    const double squared = squaredDistance(sx, sy, static_cast<double>(lx), static_cast<double>(ly));
    // Out of reach without the root: the root reaches r exactly when its square does.
    const double reach = static_cast<double>(r);
    if (squared >= reach * reach)
        return 0;
    return loudnessWithin(r, squared);
}

} // namespace

std::int32_t soundVolume(const SoundSetting& setting, float sx, float sy, float lx, float ly) {
    return volumeAt(setting, sx, sy, lx, ly);
}

std::int8_t soundPan(float dx, float panExtent) {
    const std::int64_t offset = qor::floatToInt32(dx);
    std::int64_t extent = qor::floatToInt32(panExtent);
    if (extent < 1)
        extent = 1;
    const std::int64_t pan = offset * 50 / extent;
    return static_cast<std::int8_t>(std::clamp<std::int64_t>(pan, -128, 127));
}

std::uint32_t phonemeSound(const ServerObject& player, std::uint32_t index) {
    static constexpr std::array<std::uint32_t, 9> male{193, 186, 187, 192, 0, 188, 191, 190, 189};
    static constexpr std::array<std::uint32_t, 9> female{201, 194, 195, 200, 0, 196, 199, 198, 197};
    if (index > 8)
        return 0;
    const bool isFemale = player.hasClass(PLAYER) && atomName(player.typeAtom) == "PlayerFemale";
    return isFemale ? female[index] : male[index];
}

std::string_view spellSound(const qor::things::ThingDb& things, std::uint32_t spell, std::uint32_t which) {
    const qor::things::SpellRecord* record = things.spell(spell);
    if (record == nullptr || which > 2)
        return {};
    return which == 0 ? record->castSound : which == 1 ? record->onSound : record->offSound;
}

std::string_view abilitySound(const qor::things::ThingDb& things, std::uint32_t ability, std::uint32_t which) {
    static constexpr std::array<std::string_view, 5> names{"ABILITY_BERSERKER_CHARGE", "ABILITY_WARCRY",
                                                           "ABILITY_HARPOON", "ABILITY_TREAD_LIGHTLY",
                                                           "ABILITY_EYE_OF_THE_WOLF"};
    if (ability < 1 || ability > 5 || which > 2)
        return {};
    for (const auto& record : things.abilities)
        if (record.name == names[ability - 1])
            return record.abilitySounds[which];
    return {};
}

// Recording.

void World::playSound(std::uint32_t sound, const ServerObject& source, std::uint8_t mode, std::uint32_t value) {
    if ((flags & world_flag::SoundsOff) || sound == 0)
        return;
    const SoundSetting* setting = settingOf(soundTable, sound);
    if (soundLimit != 0) {
        if ((setting && setting->variants < 1) || soundEvents.size() >= soundLimit)
            return;
    }
    if ((flags & world_flag::Quest) && source.hasClass(PLAYER) && source.playerData && source.playerData->quiet)
        return;
    const std::uint32_t maker = source.destroyed() ? 0 : source.id;
    soundEvents.push_back(SoundEvent{sound, source.x, source.y, maker, mode, value});
    if (mode == 2 || setting == nullptr || setting->hearing == 0 || setting->variants <= 0)
        return;
    // The noise belongs to the creature or player at the top of the owner chain.
    const ServerObject* current = &source;
    for (std::uint32_t steps = 0; !current->hasClass(MONSTER | PLAYER); ++steps) {
        if (steps >= ownerWalkSteps)
            return;
        current = objectById(current->ownerId);
        if (current == nullptr)
            return;
    }
    if (creatureNoises.size() < noiseCap)
        creatureNoises.push_back(CreatureNoise{sound, maker, source.x, source.y, frame});
}

void World::playSoundAt(std::uint32_t sound, std::uint8_t mode, std::uint32_t value, float x, float y) {
    if ((flags & world_flag::SoundsOff) || sound == 0)
        return;
    if (soundLimit != 0) {
        const SoundSetting* setting = settingOf(soundTable, sound);
        if ((setting && setting->variants < 1) || soundEvents.size() >= soundLimit)
            return;
    }
    soundEvents.push_back(SoundEvent{sound, x, y, 0, mode, value});
}

void World::playSoundNamed(std::string_view name, const ServerObject& source, std::uint8_t mode, std::uint32_t value) {
    if (const auto id = qor::audio::soundId(name))
        playSound(*id, source, mode, value);
}

void World::playSoundNamedAt(std::string_view name, std::uint8_t mode, std::uint32_t value, float x, float y) {
    if (const auto id = qor::audio::soundId(name))
        playSoundAt(*id, mode, value, x, y);
}

bool World::hasSound(std::uint32_t sound) const {
    return sound != 0 && soundTable != nullptr && settingOf(soundTable, sound)->variants > 0;
}

// What a client hears.

namespace {

// The region tag the maker carries, if any: it is read live, as it may change
// between listeners.
const ServerObject* taggedMaker(World& world, const SoundEvent& event) {
    if (event.objectId == 0)
        return nullptr;
    const ServerObject* maker = world.objectById(event.objectId);
    if (maker && !maker->deleted && !maker->destroyed() && maker->playerData && maker->playerData->regionTag != 0)
        return maker;
    return nullptr;
}

} // namespace

std::uint8_t World::soundRegionTag(const SoundEvent& event) {
    if (const ServerObject* maker = taggedMaker(*this, event))
        return maker->playerData->regionTag;
    if (polygons.empty())
        return 0;
    const std::uint32_t p = polygonAt(qor::floatToInt32(event.x), qor::floatToInt32(event.y), 0xDEADFACE, false);
    if (p == 0 || p > polygons.size())
        return 0;
    // A polygon's region tag is its minimap group.
    return polygons[p - 1].minimapGroup;
}

// soundRegionTag for soundEvents[index], with the polygon search remembered
// for the frame: a reuse gives the search's answer and moves the ray turn as
// the search would have.
std::uint8_t World::soundRegionTagAt(std::size_t index) {
    const SoundEvent& event = soundEvents[index];
    if (const ServerObject* maker = taggedMaker(*this, event))
        return maker->playerData->regionTag;
    if (polygons.empty())
        return 0;
    if (soundRegionMemo.size() < soundEvents.size())
        soundRegionMemo.resize(soundEvents.size());
    SoundRegionMemo& m = soundRegionMemo[index];
    const auto phase = static_cast<std::uint8_t>(polygonRayTurn & 3);
    std::uint32_t p;
    if (m.valid && m.frame == frame && m.polygonCount == polygons.size() && m.x == event.x && m.y == event.y &&
        (m.turns == 0 || m.phase == phase)) {
        p = m.polygon;
        polygonRayTurn += m.turns;
    } else {
        const std::uint32_t turnBefore = polygonRayTurn;
        p = polygonAt(qor::floatToInt32(event.x), qor::floatToInt32(event.y), 0xDEADFACE, false);
        m = SoundRegionMemo{
            event.x, event.y, frame, p, polygonRayTurn - turnBefore, static_cast<std::uint32_t>(polygons.size()),
            phase,   1};
    }
    if (p == 0 || p > polygons.size())
        return 0;
    return polygons[p - 1].minimapGroup;
}

void World::soundsForListener(const SoundListener& listener, std::vector<std::uint8_t>& out) {
    out.clear();
    std::vector<Instance>& chosen = scratchInstances;
    chosen.clear();
    if (soundTable == nullptr)
        return;
    // Most events are out of the listener's reach: volumeAt gives no
    // loudness when the range is not positive or the squared distance
    // reaches the squared range, and every test before the loudness only
    // passes events over. So the loudness comes first, for every event
    // alone, newest event first: a cull without a branch per event, then the
    // root and the division of those left in a loop of their own.
    std::vector<Heard>& heard = scratchHeard;
    heard.resize(soundEvents.size());
    std::size_t count = 0;
    const double lx = static_cast<double>(listener.x), ly = static_cast<double>(listener.y);
    for (std::size_t i = soundEvents.size(); i-- > 0;) {
        const SoundEvent& event = soundEvents[i];
        const std::int32_t r = settingOf(soundTable, event.sound)->range;
        const double squared = squaredDistance(event.x, event.y, lx, ly);
        const double reach = static_cast<double>(r);
        heard[count] = {static_cast<std::uint32_t>(i), 0, squared};
        count += static_cast<std::size_t>((r > 0) & (squared < reach * reach));
    }
    std::size_t loud = 0;
    for (std::size_t k = 0; k < count; ++k) {
        Heard h = heard[k];
        h.half = loudnessWithin(settingOf(soundTable, soundEvents[h.event].sound)->range, h.squared) / 2;
        heard[loud] = h;
        loud += static_cast<std::size_t>(h.half != 0);
    }
    for (std::size_t k = 0; k < loud; ++k) {
        const std::size_t i = heard[k].event;
        const std::int32_t half = heard[k].half;
        const SoundEvent& event = soundEvents[i];
        const SoundSetting& setting = *settingOf(soundTable, event.sound);
        if (setting.variants <= 0)
            continue;
        if (event.mode == 1 && (listener.team == 0 || listener.team != event.value))
            continue;
        if (event.mode == 2 && listener.id != event.value)
            continue;
        if (listener.chantHeld == 0 && event.sound >= 186 && event.sound <= 193 && event.objectId == listener.id)
            continue;
        const std::uint8_t tag = soundRegionTagAt(i);
        if (tag != 0 && tag != listener.regionTag)
            continue;
        if (setting.limit == 0) {
            appendAudioMessage(out, event.objectId == listener.id, soundPan(event.x - listener.x, listener.panExtent),
                               event.sound, half);
            continue;
        }
        if (setting.limit < 0)
            continue;
        // Rank among the copies of this sound already chosen: louder ones stay
        // ahead; equally loud ones (within 4) keep the newer first unless the
        // sound asks for the older.
        const auto first = std::lower_bound(chosen.begin(), chosen.end(), event.sound,
                                            [](const Instance& a, std::uint32_t s) { return a.sound < s; });
        auto at = first;
        std::int32_t rank = 1;
        for (; at != chosen.end() && at->sound == event.sound; ++at) {
            const std::int32_t e = at->volume;
            if (std::abs(half - e) <= 4) {
                if (setting.flags & 0x10)
                    break;
                ++rank;
            } else if (e >= half) {
                ++rank;
            } else {
                break;
            }
        }
        if (rank > setting.limit)
            continue;
        const auto runStart = static_cast<std::size_t>(first - chosen.begin());
        chosen.insert(at, Instance{event.sound, static_cast<std::uint32_t>(i), half});
        // A copy ranked past the limit is never sent, and a later one that
        // walks that far is dropped anyway: keep at most `limit` of a sound.
        const std::size_t past = runStart + static_cast<std::size_t>(setting.limit);
        if (past < chosen.size() && chosen[past].sound == event.sound)
            chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(past));
    }
    std::uint32_t runSound = 0xFFFFFFFFu;
    std::int32_t runCount = 0;
    for (const Instance& instance : chosen) {
        if (instance.sound != runSound) {
            runSound = instance.sound;
            runCount = 0;
        }
        const SoundSetting& setting = *settingOf(soundTable, instance.sound);
        if (++runCount > setting.limit)
            continue;
        const SoundEvent& event = soundEvents[instance.event];
        appendAudioMessage(out, event.objectId == listener.id, soundPan(event.x - listener.x, listener.panExtent),
                           event.sound, instance.volume);
    }
}

std::vector<std::uint8_t> World::soundsForListener(const SoundListener& listener) {
    std::vector<std::uint8_t> out;
    soundsForListener(listener, out);
    return out;
}

// Sounds of creatures, items and hits.

std::uint32_t World::creatureSound(const ServerObject& creature, std::uint32_t index) const {
    if (!creature.hasClass(MONSTER) || soundSets == nullptr)
        return 0;
    std::string_view setName = atomName(creature.typeAtom);
    if (creature.monsterData && creature.monsterData->soundSetName)
        setName = *creature.monsterData->soundSetName;
    const qor::things::SoundSet* set = soundSets->find(setName);
    if (set == nullptr || index >= set->sounds.size())
        return 0;
    return set->sounds[index];
}

void World::playCreatureSound(const ServerObject& creature, std::uint32_t index) {
    const std::uint32_t sound = creatureSound(creature, index);
    if (sound != 0)
        playSound(sound, creature, 0, 0);
}

namespace {

// The item sounds by material; a wand weapon has its own.
struct ItemSounds {
    std::string_view wand, metal, wood, hide, cloth, boots;
};

std::string_view itemSoundName(const ServerObject& item, const ItemSounds& names, bool testWand) {
    if (testWand && item.hasClass(WAND))
        return names.wand;
    // Materials in this order; the first the item has decides.
    if (item.material & material::CLOTH)
        return (item.subclasses & armorSubclassBoots) ? names.boots : names.cloth;
    if (item.material & material::ANIMAL_HIDE)
        return names.hide;
    if (item.material & material::WOOD)
        return names.wood;
    if (item.material & material::METAL)
        return names.metal;
    return {};
}

constexpr ItemSounds weaponDrop{"WandDrop", "MetalWeaponDrop", "WoodenWeaponDrop", {}, {}, {}};
constexpr ItemSounds weaponPickup{"WandPickup", "MetalWeaponPickup", "WoodenWeaponPickup", {}, {}, {}};
constexpr ItemSounds armorDrop{{},         "MetalArmorDrop", "WoodenArmorDrop", "LeatherArmorDrop", "ClothArmorDrop",
                               "ShoesDrop"};
constexpr ItemSounds armorPickup{
    {}, "MetalArmorPickup", "WoodenArmorPickup", "LeatherArmorPickup", "ClothArmorPickup", "ShoesPickup"};

// Column of the hitter's material in the hit table; -1 none.
int hitterColumn(std::uint16_t m) {
    switch (m) {
        case material::METAL:
            return 0;
        case material::FLESH:
        case material::CLOTH:
        case material::ANIMAL_HIDE:
            return 1;
        case material::WOOD:
            return 2;
        case material::STONE:
            return 3;
        case material::DIAMOND:
            return 4;
        default:
            return -1;
    }
}

int hitRow(std::uint16_t m) {
    switch (m) {
        case material::FLESH:
        case material::CLOTH:
        case material::ANIMAL_HIDE:
            return 0;
        case material::WOOD:
            return 1;
        case material::METAL:
            return 2;
        case material::STONE:
            return 3;
        case material::EARTH:
        case material::SNOW:
            return 4;
        case material::DIAMOND:
            return 5;
        default:
            return -1;
    }
}

// Rows: flesh, wood, metal, stone, earth, diamond; columns: metal, flesh,
// wood, stone, diamond hitters.
constexpr std::array<std::array<std::uint32_t, 5>, 6> hitSounds{{
    {862, 867, 857, 852, 872},
    {860, 865, 855, 850, 870},
    {861, 866, 856, 851, 871},
    {858, 863, 853, 848, 868},
    {859, 864, 854, 849, 869},
    {871, 872, 870, 868, 871},
}};

} // namespace

void World::playWeaponDropSound(const ServerObject& item) {
    playSoundNamed(itemSoundName(item, weaponDrop, true), item);
}

void World::playArmorDropSound(const ServerObject& item) {
    playSoundNamed(itemSoundName(item, armorDrop, false), item);
}

void World::playWeaponPickupSound(const ServerObject& unit, const ServerObject& item) {
    playSoundNamed(itemSoundName(item, weaponPickup, true), unit);
}

void World::playArmorPickupSound(const ServerObject& unit, const ServerObject& item) {
    playSoundNamed(itemSoundName(item, armorPickup, false), unit);
}

void World::playHitSound(const ServerObject& object, std::uint16_t hitMaterial, std::uint16_t hitterMaterial) {
    const int row = hitRow(hitMaterial);
    const int column = hitterColumn(hitterMaterial);
    if (row < 0 || column < 0)
        return;
    playSound(hitSounds[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)], object);
}

void World::playBreakableHitSound(const ServerObject& object, std::uint16_t m) {
    std::uint32_t sound = 0;
    if (m == material::WOOD)
        sound = 875;
    else if (m == material::METAL)
        sound = 876;
    else if (m == material::STONE)
        sound = 873;
    else if (m == material::EARTH || m == material::SNOW)
        sound = 874;
    else if (m == material::MAGIC)
        sound = 877;
    if (sound != 0)
        playSound(sound, object);
}

void World::playDamageSound(const ServerObject& object, const ServerObject* hitter) {
    if (object.hasClass(WAND | WEAPON) && object.holderId != 0)
        return;
    if (hitter == nullptr || hitter->material == material::NONE)
        return;
    switch (object.lastDamageType) {
        case 0:
        case 2:
        case 3:
        case 10:
        case 11:
            break;
        default:
            return;
    }
    const std::uint16_t m = object.material;
    if (object.maxHealth != 0 && (m == material::WOOD || m == material::STONE || m == material::EARTH))
        playBreakableHitSound(object, m);
    else
        playHitSound(object, m, hitter->material);
}

void World::playHurtSound(const qor::things::ModifierDb* modifiers, const ServerObject& object,
                          const ServerObject* attacker, const ServerObject* hitter) {
    const auto attackerSoundServes = [&] {
        return attacker && attacker->hasClass(MONSTER) && hasSound(creatureSound(*attacker, 8));
    };
    if (&object == hitter) {
        if (object.hasClass(WAND | WEAPON) || attackerSoundServes())
            return;
    } else {
        if (attackerSoundServes())
            return;
        if (hitter == nullptr)
            hitter = attacker;
    }
    if (atomName(object.damageSoundName) != "PlayerDamageSound") {
        playDamageSound(object, hitter);
        return;
    }
    if (hitter == nullptr)
        return;
    std::uint16_t hurt = material::FLESH;
    const qor::things::Modifier* diamond = modifiers ? modifiers->find("Material7") : nullptr;
    for (std::uint32_t id : object.inventory) {
        const ServerObject* item = objectById(id);
        if (item == nullptr || !item->hasClass(ARMOR) || !(item->subclasses & armorSubclassBreastplate))
            continue;
        if (diamond && item->hasClass(WAND | WEAPON | ARMOR | FLAG) && item->modifiers[1] == diamond->id)
            hurt = material::DIAMOND;
        else
            hurt = std::max(hurt, item->material);
    }
    playHitSound(object, hurt, hitter->material);
}

// The seams of the other parts of the host lead here.

void SoundRules::playSound(World& world, const ServerObject& source, std::uint32_t sound) {
    world.playSound(sound, source);
}

void SoundRules::playCreatureSound(World& world, ServerObject& creature, int slot) {
    if (slot >= 0)
        world.playCreatureSound(creature, static_cast<std::uint32_t>(slot));
}

void SoundRules::playSoundAt(World& world, std::string_view name, float x, float y) {
    world.playSoundNamedAt(name, 0, 0, x, y);
}

void SoundRules::pointEffect(World& world, std::uint8_t code, const ServerObject& at) {
    world.queuePointMessageAt(at, code);
}

void SoundRules::hitSound(Fight& ctx, ServerObject& target, ServerObject* source, ServerObject* weapon, int) {
    ctx.world.playHurtSound(ctx.modifiers, target, source, weapon);
}

// The shake itself is the players' rule (a hammer's blow shakes the same way).
void SoundRules::shakeScreens(World& world, float x, float y, int strength) {
    world.seams->player->jiggle(world, strength, x, y);
}

void SoundRules::playSoundNamed(World& world, const ServerObject& source, std::string_view name) {
    world.playSoundNamed(name, source);
}

void SoundRules::dropSound(World& world, ServerObject& item, bool weapon) {
    if (weapon)
        world.playWeaponDropSound(item);
    else
        world.playArmorDropSound(item);
}

} // namespace qor::server

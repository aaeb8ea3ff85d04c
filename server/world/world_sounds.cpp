#include "server/world/world_sounds.h"
#include "server/world/sound_rules.h"

#include "server/world/frame_scratch.h"
#include "server/world/monster_data.h"
#include "server/world/player_data.h"
#include "server/world/sound_loudness.h"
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
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace qor::server {

using namespace object_flag;
using namespace object_class;
using namespace loudness;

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
// A stream's run for a listener, grown to a frame's size once.
thread_local std::vector<Instance> scratchHeld;

// Both audio messages are the code byte, the pan byte and the word, low byte
// first, as the codec writes them; written here in place, as a listener's
// few hundred messages a frame cost more through a writer than their choice.
std::uint8_t* writeAudioMessage(std::uint8_t* at, bool own, std::int8_t pan, std::uint32_t sound, std::int32_t half) {
    const auto word = static_cast<std::uint16_t>((sound & 0x3FFu) | (static_cast<std::uint32_t>(half) << 10));
    const std::uint8_t code = own ? qor::net::AudioPlayerEvent::kCode : qor::net::AudioEvent::kCode;
    if constexpr (std::endian::native == std::endian::little) {
        // The four bytes as one word, low byte first: a single store.
        const std::uint32_t bytes = code | static_cast<std::uint32_t>(static_cast<std::uint8_t>(pan)) << 8 |
                                    static_cast<std::uint32_t>(word) << 16;
        std::memcpy(at, &bytes, sizeof bytes);
    } else {
        at[0] = code;
        at[1] = static_cast<std::uint8_t>(pan);
        at[2] = static_cast<std::uint8_t>(word & 0xFF);
        at[3] = static_cast<std::uint8_t>(word >> 8);
    }
    return at + 4;
}

// A sound's bits of an audio message, where they lie in its four bytes read
// as one word, low byte first.
inline std::uint32_t placedSound(std::uint32_t sound) {
    return (sound & 0x3FFu) << 16;
}

// writeAudioMessage for a sound given by placedSound and a half loudness
// below 64 (so that its bits are whole above the sound's).
inline void writePlacedMessage(std::uint8_t* at, bool own, std::int8_t pan, std::uint32_t placed, std::int32_t half) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint32_t code = own ? qor::net::AudioPlayerEvent::kCode : qor::net::AudioEvent::kCode;
        const std::uint32_t bytes = code | static_cast<std::uint32_t>(static_cast<std::uint8_t>(pan)) << 8 | placed |
                                    static_cast<std::uint32_t>(half) << 26;
        std::memcpy(at, &bytes, sizeof bytes);
    } else {
        writeAudioMessage(at, own, pan, placed >> 16, half);
    }
}

} // namespace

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
    holdForObjects(soundEvents, objects.size());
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
    holdForObjects(soundEvents, objects.size());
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

// The region tag of polygon p (1-based; 0 for none): its minimap group.
std::uint8_t polygonTag(const World& w, std::uint32_t p) {
    return p == 0 || p > w.polygons.size() ? 0 : w.polygons[p - 1].minimapGroup;
}

// The region tag the maker carries, if any: a player's own, or the tag of
// the polygon a creature knows itself in. It is read live, as it may change
// between listeners.
std::optional<std::uint8_t> makerTag(World& world, const SoundEvent& event) {
    if (event.objectId == 0)
        return std::nullopt;
    const ServerObject* maker = world.objectById(event.objectId);
    if (!maker || maker->deleted || maker->destroyed())
        return std::nullopt;
    if (maker->playerData) {
        if (maker->playerData->regionTag != 0)
            return maker->playerData->regionTag;
    } else if (maker->monsterData) {
        // 0 is no polygon and 0xDEADFACE one not yet looked up; both fall
        // outside the list.
        if (const std::uint8_t tag = polygonTag(world, maker->monsterData->polygon); tag != 0)
            return tag;
    }
    return std::nullopt;
}

} // namespace

std::uint8_t World::soundRegionTag(const SoundEvent& event) {
    if (const std::optional<std::uint8_t> tag = makerTag(*this, event))
        return *tag;
    if (polygons.empty())
        return 0;
    return polygonTag(*this, polygonAt(qor::floatToInt32(event.x), qor::floatToInt32(event.y), 0xDEADFACE, false));
}

namespace {

// The phase the ray turn is at when the region check remembered for an event
// answers for it now (the same frame, place and polygons, and a check begun at
// this phase), or -1.
inline int memoPhase(const World& w, const World::SoundRegionMemo& m, const SoundEvent& event) {
    const int phase = static_cast<int>(w.polygonRayTurn & 3);
    const bool holds = ((m.phases >> phase) & 1) != 0 && m.frame == w.frame && m.polygonCount == w.polygons.size() &&
                       m.x == event.x && m.y == event.y;
    return holds ? phase : -1;
}

// The region check's remembered answer for soundEvents[index], when it holds,
// with the ray turn moved as the check would have moved it.
inline bool rememberedTag(World& w, std::size_t index, std::uint8_t& tag) {
    if (index >= w.soundRegionMemo.size())
        return false;
    const World::SoundRegionMemo& m = w.soundRegionMemo[index];
    const int known = memoPhase(w, m, w.soundEvents[index]);
    if (known < 0)
        return false;
    w.polygonRayTurn += m.turns[static_cast<std::size_t>(known)];
    tag = polygonTag(w, m.polygon[static_cast<std::size_t>(known)]);
    return true;
}

} // namespace

// soundRegionTag for soundEvents[index], with the polygon search remembered
// for the frame: a reuse gives the search's answer and moves the ray turn as
// the search would have.
std::uint8_t World::soundRegionTagAt(std::size_t index) {
    const SoundEvent& event = soundEvents[index];
    if (const std::optional<std::uint8_t> tag = makerTag(*this, event))
        return *tag;
    if (polygons.empty())
        return 0;
    if (soundRegionMemo.size() < soundEvents.size())
        soundRegionMemo.resize(soundEvents.size());
    if (std::uint8_t tag = 0; rememberedTag(*this, index, tag))
        return tag;
    SoundRegionMemo& m = soundRegionMemo[index];
    const auto phase = static_cast<std::size_t>(polygonRayTurn & 3);
    const std::uint32_t turnBefore = polygonRayTurn;
    const std::uint32_t p = polygonAt(qor::floatToInt32(event.x), qor::floatToInt32(event.y), 0xDEADFACE, false);
    const std::uint32_t turns = polygonRayTurn - turnBefore;
    if (m.frame != frame || m.polygonCount != polygons.size() || m.x != event.x || m.y != event.y)
        m = SoundRegionMemo{event.x, event.y, frame, static_cast<std::uint32_t>(polygons.size()), {}, {}, 0};
    if (turns == 0) {
        // No polygon's box holds the place: the same answer at every phase.
        m.polygon.fill(p);
        m.turns.fill(0);
        m.phases = 0xF;
    } else {
        m.polygon[phase] = p;
        m.turns[phase] = turns;
        m.phases = static_cast<std::uint8_t>(m.phases | (1u << phase));
    }
    return polygonTag(*this, p);
}

namespace {

// The events a choice may hear, gathered once at its start for all its
// listeners: those with a reach and samples at a finite place (no other can
// be heard), bucketed by their reach (each distinct reach a class, up to
// eight) and by 256-unit cell, with the squared reach the distance test
// compares. A listener visits, for each class, only the cells that a circle
// of the class's reach round its place can touch, marks the events its
// distance test passes in a bitmap by event number, and reads the bitmap
// from the newest event down, so it meets exactly the events the test over
// all of them would pass, in the same order. Built where the choice runs,
// it never outlives the events it reads.
struct DigestEvent {
    double x = 0, y = 0, reach2 = 0;
    std::uint32_t event = 0;
    std::uint32_t placed = 0, maker = 0; // placedSound of the event's sound, and its object
    // An unlimited sound's copy of a tag fixed from the start: whether a
    // listener hears it, and how loud, hangs on nothing the reading in order
    // changes, so its message is worked out where its distance is tested.
    bool settled = false;
    std::uint8_t tag = 0; // the fixed tag, where settled
    bool picky = false;   // as SoundDigest::picky
    // Settled, of tag 0 and not picky: heard by every listener within reach.
    bool plain = false;
};
// What the choice reads of a sound's setting, worked out once a choice for
// each sound it meets.
struct SoundFacts {
    std::int32_t range = 0;
    std::int32_t limit = 0;
    std::uint64_t reciprocal = 0; // reciprocalOf(range)
    // From this square of the distance on, half the loudness is 0 for
    // certain; below `audibleBelow`, it is not; between, only the root tells.
    double silentFrom = HUGE_VAL;
    double audibleBelow = 0;
    bool olderFirst = false;       // equally loud copies keep the older first
    bool heard = false;            // a reach and samples: only such a sound's copies may be heard
    std::int32_t stream = -1;      // the sound's stream in the digest, or -1
    std::int32_t digestClass = -1; // the class of the digest's cells its copies are in, or -1
};
// An event's region tag as far as the choice has learnt it: unknown until
// its first region check, then fixed where the check cannot turn the ray
// (a maker that carries a tag, or a place no polygon's box holds), else to
// be checked each time. The maker and the polygons stay as they are while
// one choice runs, so a fixed tag holds for the rest of it.
constexpr std::uint16_t tagUnknown = 0x100;
constexpr std::uint16_t tagChecked = 0x200;
constexpr int digestCells = 32;        // 32 x 32 cells cover 8,192 units; all beyond falls on the edge
constexpr double digestCellSize = 256; // a power of two: the scaling is exact
constexpr double digestCellScale = 1.0 / digestCellSize;
constexpr std::size_t digestClasses = 8; // past eight reaches, the rest share the last class
constexpr std::size_t digestClassCells = digestCells * digestCells;
constexpr std::int32_t halvesRangeLimit = 1 << 16; // the longest range a class's loudness table covers
constexpr std::uint16_t streamedBucket = 0xFFFE;
// The copies of a capped sound (or of one that sends nothing) below the
// table's end: kept apart from the cells, newest first, as only their own
// order decides which of them a listener keeps. Those whose region tag is
// not yet fixed go through the one-by-one reading with every other event,
// for its region checks, which hands on the loudness of those it lets
// through; the others change nothing but their sound's run, which each
// stream works out alone.
struct SoundStream {
    std::uint32_t entry = 0;          // the sound
    std::uint32_t begin = 0, end = 0; // in streamX, streamY, streamEvent
    double heardBelow = 0;            // the square of the distance from which a copy is dropped at once
};
struct SoundDigest {
    std::vector<DigestEvent> events; // class by class, then cell by cell (cell cy * 32 + cx)
    std::vector<SoundStream> streams;
    std::vector<std::uint32_t> streamOrder; // `streams` by their sound, lowest first, as their copies are sent
    std::vector<float> streamX, streamY;
    std::vector<std::uint32_t> streamEvent;
    // The streamed events the one-by-one reading still takes for a listener
    // (all at first), and by event number whether it does and the half
    // loudness it handed on for the listener (0: kept out; -1: heard, its
    // loudness left to the stream).
    std::vector<std::uint32_t> open;
    std::vector<std::uint8_t> handled;
    std::vector<std::int32_t> handedOn;
    // `open` by 256-unit cell, as `events` are (reach2: the stream's
    // heardBelow), for the longest reach of a stream; and how many of them
    // have left since it was laid out.
    std::vector<DigestEvent> openEvents;
    std::array<std::uint32_t, digestClassCells + 1> openStart{};
    double openReach = 0;
    std::size_t departed = 0;
    std::array<std::uint32_t, digestClasses * digestClassCells + 1> cellStart{};
    std::vector<std::uint16_t> bucketOfEvent; // class * 1,024 + cell, streamedBucket, or 0xFFFF: never heard
    std::vector<std::uint16_t> tags;          // by event number: a tag, tagUnknown or tagChecked
    // By event number, where its tag is tagChecked: the region check's
    // remembered answers at the phases it knows (the check's memo holds
    // them, unchanged while the choice runs), read without the memo's tests.
    struct Checked {
        std::array<std::uint32_t, 4> turns{};
        std::array<std::uint8_t, 4> tag{};
        std::uint8_t phases = 0;
    };
    std::vector<Checked> checked;
    // By event number: whether a listener may be kept from the event by its
    // team, its id or its chant (a mode other than 0, or a gesture's sound
    // of a maker).
    std::vector<std::uint8_t> picky;
    std::array<std::int32_t, digestClasses> classRange{}; // the range that makes the class (the last: the first)
    std::array<double, digestClasses> classReach{};       // the longest reach among the class's events
    // Where every event of a class has its range, and the range is short
    // enough, half the loudness at each whole distance short of it, worked
    // out once a choice for all its listeners (`classHalves` from
    // halvesStart[c]); else the class has none (halvesStart[c] < 0).
    std::array<std::int32_t, digestClasses> halvesStart{};
    std::vector<std::uint8_t> classHalves;
    // The ranges the tables were made for (-1: none), and where each starts.
    std::array<std::int32_t, digestClasses> tabledRange{}, tabledStart{};
    std::size_t tabledClasses = 0;
    std::size_t classes = 0;
    bool cells = false; // bucketed; else the lone listener tests every event
    // Each sound's facts, valid where its stamp is this choice's.
    std::array<SoundFacts, qor::audio::kSoundSettingCount> facts{};
    std::array<std::uint32_t, qor::audio::kSoundSettingCount> factsStamp{};
    std::uint32_t stamp = 0;
};
thread_local SoundDigest scratchDigest;
// A listener's messages as they are written, grown to a frame's size once.
thread_local std::vector<std::uint8_t> scratchMessages;
// Each sound's run in a listener's chosen copies (below the table's end): how
// many (never past the sound's limit) and the quietest. A copy ranks past the
// limit exactly when the run is full and every copy in it counts ahead of it,
// which is when the quietest does: when it is at most 4 quieter, or, for a
// sound that puts the older of equals first, more than 4 louder. So most
// copies are passed over without the walk along the run, and, once the run
// is full, those from `skipFrom` (a square of the distance) on without their
// loudness.
struct Run {
    std::int32_t count = 0, quietest = 0;
    double skipFrom = HUGE_VAL;
};
thread_local std::array<Run, qor::audio::kSoundSettingCount> scratchRuns;
// For each sound, the square of the distance from which a copy whose region
// tag is fixed changes nothing: it is surely silent, passed over by a sound
// that sends nothing, or, once the sound's run is full, surely kept out by
// it. Sounds past the table's end share the last entry, which no run
// narrows.
constexpr std::size_t cutPastTable = qor::audio::kSoundSettingCount;
thread_local std::array<double, qor::audio::kSoundSettingCount + 1> scratchCut;
// Bit i: event i passed the listener's distance test.
thread_local std::vector<std::uint64_t> scratchPassed;
// The square of each event's distance as its distance test worked it out,
// read again where the test passed.
thread_local std::vector<double> scratchSquares;
// Bit i: event i, of an unlimited sound, is heard by the listener, and its
// message is at 4 i in scratchSettled.
thread_local std::vector<std::uint64_t> scratchHeard;
thread_local std::vector<std::uint8_t> scratchSettled;

// Whole cells, clamped: a coordinate's cell never decreases as it grows, so
// an event within reach of a listener lies in a cell between those of the
// listener's place less and plus the reach. The cast truncates as the floor
// would wherever it is not clamped (from cell 1 on).
int digestCellOf(double c) {
    const double cell = c * digestCellScale;
    return cell < 1 ? 0 : (cell >= digestCells - 1 ? digestCells - 1 : static_cast<int>(cell));
}

// Ranges up to this keep the squares the bounds below compare exact.
constexpr std::int32_t boundedRange = 1 << 24;

// The least whole distance at which half the loudness of a sound of range r
// (0 < r <= boundedRange) is at most `half`, or -1 where none is: at a whole
// distance w short of r the loudness is (r - w) 100 / r, which is at most v
// exactly when 100 w exceeds (99 - v) r.
std::int64_t quietDistance(std::int32_t r, std::int32_t half) {
    if (half < 0)
        return -1;
    const std::int64_t v = 2 * static_cast<std::int64_t>(half) + 1; // the loudest whose half is `half`
    return v >= 100 ? 0 : (99 - v) * r / 100 + 1;
}

// The square of the distance from which half the loudness of a sound of
// range r is at most `half` for certain (infinite where no bound is known):
// the root of a square at least w * w is at least w, in any rounding, and so
// is its whole part.
double quietFrom(std::int32_t r, std::int32_t half) {
    const std::int64_t w = r > 0 && r <= boundedRange ? quietDistance(r, half) : -1;
    return w < 0 ? HUGE_VAL : static_cast<double>(w) * static_cast<double>(w);
}

inline std::size_t cutEntryOf(std::uint32_t sound) {
    return sound < qor::audio::kSoundSettingCount ? sound : cutPastTable;
}

inline std::size_t factsEntry(std::uint32_t sound) {
    return sound < qor::audio::kSoundSettingCount ? sound : 0;
}

inline const SoundFacts& factsOf(const SoundDigest& d, std::uint32_t sound) {
    return d.facts[factsEntry(sound)];
}

// The cut of a sound whose run is not full.
inline double openCut(const SoundFacts& f) {
    return f.limit < 0 ? 0 : f.silentFrom;
}

// Works out the facts of a sound the first time the choice meets it, and
// opens its cut (sounds past the table share entry 0's facts and the last cut).
[[gnu::noinline]] void workOutFacts(SoundDigest& d, const SoundSetting* table, std::size_t entry) {
    d.factsStamp[entry] = d.stamp;
    const SoundSetting& s = table[entry];
    SoundFacts& f = d.facts[entry];
    f.range = s.range;
    f.limit = s.limit;
    f.reciprocal = reciprocalOf(s.range);
    f.olderFirst = (s.flags & 0x10) != 0;
    f.heard = s.range > 0 && s.variants > 0;
    f.stream = -1;
    f.digestClass = -1;
    f.silentFrom = quietFrom(s.range, 0);
    // Below (w - 1/2) squared the root stays below w, the first silent distance.
    const std::int64_t w = s.range > 0 && s.range <= boundedRange ? quietDistance(s.range, 0) : -1;
    f.audibleBelow = w < 0 ? 0 : (static_cast<double>(w) - 0.5) * (static_cast<double>(w) - 0.5);
    scratchCut[entry] = openCut(f);
    if (entry == 0)
        scratchCut[cutPastTable] = scratchCut[0];
}

inline void learnFacts(SoundDigest& d, const SoundSetting* table, std::uint32_t sound) {
    const std::size_t entry = factsEntry(sound);
    if (d.factsStamp[entry] != d.stamp)
        workOutFacts(d, table, entry);
}

std::size_t digestClassOf(SoundDigest& d, std::int32_t range) {
    for (std::size_t c = 0; c < d.classes; ++c)
        if (d.classRange[c] == range)
            return c;
    if (d.classes < digestClasses) {
        d.classRange[d.classes] = range;
        d.classReach[d.classes] = 0;
        d.halvesStart[d.classes] = 0;
        const auto first = d.cellStart.begin() + static_cast<std::ptrdiff_t>(d.classes * digestClassCells + 1);
        std::fill(first, first + digestClassCells, 0);
        return d.classes++;
    }
    return digestClasses - 1;
}

// The cell of a place, as the digest lays its events out.
inline std::size_t digestCellAt(float x, float y) {
    return static_cast<std::size_t>(digestCellOf(static_cast<double>(y)) * digestCells +
                                    digestCellOf(static_cast<double>(x)));
}

// Lays the digest's open events out by cell, leaving out those that have left
// (they are taken no more).
void layOutOpen(SoundDigest& d, const std::vector<SoundEvent>& events) {
    std::size_t kept = 0;
    for (const std::uint32_t i : d.open) {
        if (d.tags[i] < tagUnknown) {
            d.handled[i] = 0;
            continue;
        }
        d.open[kept++] = i;
    }
    d.open.resize(kept);
    d.departed = 0;
    d.openStart.fill(0);
    for (const std::uint32_t i : d.open)
        ++d.openStart[digestCellAt(events[i].x, events[i].y) + 1];
    for (std::size_t c = 1; c < d.openStart.size(); ++c)
        d.openStart[c] += d.openStart[c - 1];
    d.openEvents.resize(kept);
    thread_local std::array<std::uint32_t, digestClassCells> next;
    std::copy(d.openStart.begin(), d.openStart.end() - 1, next.begin());
    for (const std::uint32_t i : d.open) {
        const SoundEvent& e = events[i];
        const double heardBelow = d.streams[static_cast<std::size_t>(factsOf(d, e.sound).stream)].heardBelow;
        d.openEvents[next[digestCellAt(e.x, e.y)]++] = {static_cast<double>(e.x), static_cast<double>(e.y), heardBelow,
                                                        i};
    }
}

// Calls visit(from, to) for each row's run of the cells (`cells`: where each
// cell's events start) that a circle of `reach` round (lx, ly) can touch.
template <typename Visit>
void visitCells(const std::uint32_t* cells, double reach, double lx, double ly, Visit&& visit) {
    const int y0 = digestCellOf(ly - reach), y1 = digestCellOf(ly + reach);
    for (int cy = y0; cy <= y1; ++cy) {
        // The row's nearest place to the listener bounds how far along it
        // an event may lie and be heard; a unit to spare covers rounding.
        const double top = cy == 0 ? -HUGE_VAL : cy * digestCellSize;
        const double bottom = cy == digestCells - 1 ? HUGE_VAL : (cy + 1) * digestCellSize;
        const double dy = std::max({0.0, top - ly, ly - bottom});
        if (dy > reach + 1)
            continue;
        const double across = std::sqrt(std::max(0.0, reach * reach - dy * dy)) + 1;
        const std::size_t row = static_cast<std::size_t>(cy * digestCells);
        visit(cells[row + static_cast<std::size_t>(digestCellOf(lx - across))],
              cells[row + static_cast<std::size_t>(digestCellOf(lx + across)) + 1]);
    }
}

// By 64-unit square of the map (clamped to 128 x 128 squares), whether a
// polygon's box, two units wider on every side, reaches into it: a place in
// a square none reaches, and no further than 2^30 units off, truncates to a
// point no polygon's box holds, which the region check answers with tag 0
// without turning the ray.
using BoxedSquares = std::array<std::uint64_t, 128 * 128 / 64>;
inline int boxSquareOf(double c) {
    const double square = c * (1.0 / 64);
    return square < 1 ? 0 : (square >= 127 ? 127 : static_cast<int>(square));
}
const BoxedSquares& boxedSquares(const World& w) {
    thread_local BoxedSquares boxed;
    boxed.fill(0);
    for (const MapPolygon& polygon : w.polygons) {
        const int x0 = boxSquareOf(static_cast<double>(polygon.minX) - 2);
        const int x1 = boxSquareOf(static_cast<double>(polygon.maxX) + 2);
        const int y1 = boxSquareOf(static_cast<double>(polygon.maxY) + 2);
        for (int y = boxSquareOf(static_cast<double>(polygon.minY) - 2); y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const auto bit = static_cast<std::size_t>(y * 128 + x);
                boxed[bit >> 6] |= std::uint64_t{1} << (bit & 63);
            }
    }
    return boxed;
}
// boxSquareOf for a place within 2^30 units: the scaling by a power of two
// is exact in single precision too, and the truncation toward zero is the
// floor from square 1 on, below which both give 0.
inline int nearBoxSquareOf(float c) {
    return std::clamp(static_cast<int>(c * (1.0f / 64)), 0, 127);
}
// Whether a place lies within 2^30 units (so is finite).
inline bool nearPlace(float x, float y) {
    return std::fabs(x) < 0x1p30f && std::fabs(y) < 0x1p30f;
}
// For a place nearPlace holds.
inline bool unboxed(const BoxedSquares& boxed, float x, float y) {
    const auto bit = static_cast<std::size_t>(nearBoxSquareOf(y) * 128 + nearBoxSquareOf(x));
    return ((boxed[bit >> 6] >> (bit & 63)) & 1) == 0;
}

// `cells`: gather the events for many listeners; without, a lone listener
// tests every event and reads each one's setting and region as it goes.
void buildDigest(World& w, const std::vector<SoundEvent>& events, const SoundSetting* table, SoundDigest& d,
                 bool cells) {
    d.cells = cells;
    d.classes = 0;
    // Each sound's facts are worked out anew in each choice, as the table may change between them.
    if (++d.stamp == 0) { // come round: no entry may seem worked out
        d.factsStamp.fill(0);
        d.stamp = 1;
    }
    if (!cells)
        return;
    d.bucketOfEvent.resize(events.size());
    d.tags.resize(events.size());
    d.checked.resize(events.size());
    d.picky.resize(events.size());
    const BoxedSquares& boxed = boxedSquares(w);
    d.cellStart[0] = 0; // each class's cells are cleared as it is made
    d.streams.clear();
    std::size_t kept = 0, streamed = 0;
    std::uint16_t* tags = d.tags.data();
    std::uint8_t* picky = d.picky.data();
    std::uint16_t* buckets = d.bucketOfEvent.data();
    const bool noPolygons = w.polygons.empty();
    const std::size_t count = events.size();
    for (std::size_t i = 0; i < count; ++i) {
        const SoundEvent& e = events[i];
        // Many listeners: every event's sound worked out at once; a lone one
        // learns those it meets.
        const std::size_t entry = factsEntry(e.sound);
        if (d.factsStamp[entry] != d.stamp)
            workOutFacts(d, table, entry);
        SoundFacts& f = d.facts[entry];
        // Tags fixed from the start where the region check would fix them
        // at once without turning the ray (soundRegionTag's answers).
        const bool near = nearPlace(e.x, e.y);
        if (const std::optional<std::uint8_t> tag = makerTag(w, e))
            tags[i] = *tag;
        else
            tags[i] = noPolygons || (near && unboxed(boxed, e.x, e.y)) ? 0 : tagUnknown;
        picky[i] = e.mode != 0 || (e.sound >= 186 && e.sound <= 193 && e.objectId != 0);
        std::uint16_t bucket = 0xFFFF;
        if (f.heard && (near || (std::isfinite(e.x) && std::isfinite(e.y)))) {
            if (e.sound < qor::audio::kSoundSettingCount && f.limit != 0) {
                if (f.stream < 0) {
                    f.stream = static_cast<std::int32_t>(d.streams.size());
                    const double reach = static_cast<double>(f.range);
                    const double heardBelow = std::min(reach * reach, f.silentFrom);
                    d.streams.push_back(SoundStream{e.sound, 0, 0, heardBelow});
                }
                ++d.streams[static_cast<std::size_t>(f.stream)].end;
                bucket = streamedBucket;
                ++streamed;
            } else {
                // A sound's class, its reach and whether the class keeps one
                // range hang on the sound's range alone: settled at its first copy.
                if (f.digestClass < 0) {
                    const std::size_t c = digestClassOf(d, f.range);
                    f.digestClass = static_cast<std::int32_t>(c);
                    d.classReach[c] = std::max(d.classReach[c], static_cast<double>(f.range));
                    if (f.range != d.classRange[c])
                        d.halvesStart[c] = -1;
                }
                const int cell =
                    digestCellOf(static_cast<double>(e.y)) * digestCells + digestCellOf(static_cast<double>(e.x));
                bucket = static_cast<std::uint16_t>(static_cast<std::size_t>(f.digestClass) * digestClassCells +
                                                    static_cast<std::size_t>(cell));
                ++d.cellStart[static_cast<std::size_t>(bucket) + 1];
                ++kept;
            }
        }
        buckets[i] = bucket;
    }
    // Only the classes made are read.
    const std::size_t usedCells = d.classes * digestClassCells;
    for (std::size_t c = 1; c <= usedCells; ++c)
        d.cellStart[c] += d.cellStart[c - 1];
    d.events.resize(kept);
    // The tables hang on the classes' ranges alone: those of the last choice
    // serve again while its classes have the same ones.
    std::array<std::int32_t, digestClasses> tabled{};
    for (std::size_t c = 0; c < d.classes; ++c)
        tabled[c] = d.halvesStart[c] < 0 || d.classRange[c] > halvesRangeLimit ? -1 : d.classRange[c];
    if (d.classes != d.tabledClasses || tabled != d.tabledRange) {
        d.tabledClasses = d.classes;
        d.tabledRange = tabled;
        d.classHalves.clear();
        for (std::size_t c = 0; c < d.classes; ++c) {
            const std::int32_t r = tabled[c];
            d.tabledStart[c] = r < 0 ? -1 : static_cast<std::int32_t>(d.classHalves.size());
            // A whole distance's square is exact, and so is its root.
            for (std::int32_t whole = 0; whole < r; ++whole)
                d.classHalves.push_back(
                    static_cast<std::uint8_t>(loudnessWithin(r, static_cast<double>(whole) * whole) / 2));
        }
    }
    d.halvesStart = d.tabledStart;
    std::uint32_t start = 0;
    for (SoundStream& stream : d.streams) {
        stream.begin = start;
        start += stream.end;
        stream.end = stream.begin;
    }
    d.streamX.resize(streamed);
    d.streamY.resize(streamed);
    d.streamEvent.resize(streamed);
    d.open.clear();
    d.openReach = 0;
    for (const SoundStream& stream : d.streams)
        d.openReach = std::max(d.openReach, static_cast<double>(d.facts[stream.entry].range));
    d.handled.resize(events.size());
    d.handedOn.resize(events.size());
    thread_local std::array<std::uint32_t, digestClasses * digestClassCells> next;
    std::copy(d.cellStart.begin(), d.cellStart.begin() + static_cast<std::ptrdiff_t>(usedCells), next.begin());
    DigestEvent* placed = d.events.data();
    float* streamX = d.streamX.data();
    float* streamY = d.streamY.data();
    std::uint32_t* streamEvent = d.streamEvent.data();
    std::uint8_t* handled = d.handled.data();
    SoundStream* streams = d.streams.data();
    for (std::size_t i = events.size(); i-- > 0;) {
        const std::uint16_t bucket = buckets[i];
        const SoundEvent& e = events[i];
        if (bucket < streamedBucket) {
            // From `silentFrom` on, a copy within reach is dropped before anything else is asked of it.
            const SoundFacts& f = factsOf(d, e.sound);
            const double reach = static_cast<double>(f.range);
            // Below the reach, a copy of an unlimited sound is short of its cut,
            // which no run narrows.
            const bool settled = tags[i] < tagUnknown && f.limit == 0;
            placed[next[bucket]++] = {static_cast<double>(e.x),
                                      static_cast<double>(e.y),
                                      std::min(reach * reach, f.silentFrom),
                                      static_cast<std::uint32_t>(i),
                                      placedSound(e.sound),
                                      e.objectId,
                                      settled,
                                      static_cast<std::uint8_t>(tags[i]),
                                      picky[i] != 0,
                                      settled && tags[i] == 0 && picky[i] == 0};
            continue;
        }
        if (bucket != streamedBucket)
            continue;
        SoundStream& stream = streams[static_cast<std::size_t>(factsOf(d, e.sound).stream)];
        streamX[stream.end] = e.x;
        streamY[stream.end] = e.y;
        streamEvent[stream.end++] = static_cast<std::uint32_t>(i);
        // Only a copy whose tag is not yet fixed is open to the one-by-one reading.
        const bool open = tags[i] >= tagUnknown;
        handled[i] = open;
        if (open)
            d.open.push_back(static_cast<std::uint32_t>(i));
    }
    layOutOpen(d, events);
    d.streamOrder.resize(d.streams.size());
    for (std::size_t k = 0; k < d.streams.size(); ++k)
        d.streamOrder[k] = static_cast<std::uint32_t>(k);
    std::sort(d.streamOrder.begin(), d.streamOrder.end(),
              [&](std::uint32_t a, std::uint32_t b) { return d.streams[a].entry < d.streams[b].entry; });
}

// Takes the answers the region check's memo holds for soundEvents[i].
void learnChecked(const World& w, SoundDigest::Checked& c, std::size_t i) {
    const World::SoundRegionMemo& m = w.soundRegionMemo[i];
    c.phases = m.phases;
    for (std::size_t phase = 0; phase < 4; ++phase) {
        c.turns[phase] = m.turns[phase];
        c.tag[phase] = polygonTag(w, m.polygon[phase]);
    }
}

// The region tag of soundEvents[i] for this listener's check: the tag the
// digest has fixed, or the check itself, which may turn the polygon ray.
std::uint8_t regionTagFor(World& w, SoundDigest& d, std::size_t i) {
    std::uint16_t& known = d.tags[i];
    if (known < tagUnknown)
        return static_cast<std::uint8_t>(known);
    std::uint8_t tag = 0;
    if (known == tagChecked) {
        SoundDigest::Checked& c = d.checked[i];
        const auto phase = static_cast<std::size_t>(w.polygonRayTurn & 3);
        if (((c.phases >> phase) & 1) != 0) {
            w.polygonRayTurn += c.turns[phase];
            return c.tag[phase];
        }
        if (!rememberedTag(w, i, tag))
            tag = w.soundRegionTagAt(i);
        learnChecked(w, c, i);
        return tag;
    }
    // A streamed copy whose tag is fixed here leaves the open ones.
    d.departed += d.bucketOfEvent[i] == streamedBucket;
    if (const std::optional<std::uint8_t> carried = makerTag(w, w.soundEvents[i])) {
        known = *carried;
        return *carried;
    }
    if (w.polygons.empty()) {
        known = 0;
        return 0;
    }
    if (!rememberedTag(w, i, tag))
        tag = w.soundRegionTagAt(i);
    // A check that no polygon's box answered is the same at every phase and
    // turns nothing.
    const World::SoundRegionMemo& m = w.soundRegionMemo[i];
    const bool still = m.phases == 0xF && m.turns[0] == 0 && m.turns[1] == 0 && m.turns[2] == 0 && m.turns[3] == 0;
    known = still ? tag : tagChecked;
    if (!still)
        learnChecked(w, d.checked[i], i);
    d.departed -= !still && d.bucketOfEvent[i] == streamedBucket;
    return tag;
}

// Whether a chosen copy of a sound at loudness `chosen` stays ahead of a new
// copy at `half`: louder ones stay ahead; equally loud ones (within 4) keep
// the newer first unless the sound asks for the older.
bool staysAhead(std::int32_t chosen, std::int32_t half, bool olderFirst) {
    if (std::abs(half - chosen) <= 4)
        return !olderFirst;
    return chosen >= half;
}

// Offers a copy of a capped sound at `half` to the listener's chosen copies
// (`run`: the sound's run, or null past the table's end).
void keepCopy(std::vector<Instance>& chosen, Run* run, const SoundFacts& setting, std::uint32_t sound,
              std::uint32_t event, std::int32_t half) {
    if (run && run->count == setting.limit &&
        (setting.olderFirst ? run->quietest > half + 4 : run->quietest >= half - 4))
        return;
    // Rank among the copies of this sound already chosen.
    const auto first = std::lower_bound(chosen.begin(), chosen.end(), sound,
                                        [](const Instance& a, std::uint32_t s) { return a.sound < s; });
    auto place = first;
    std::int32_t rank = 1;
    for (; place != chosen.end() && place->sound == sound && staysAhead(place->volume, half, setting.olderFirst);
         ++place)
        ++rank;
    if (rank > setting.limit)
        return;
    const auto runStart = static_cast<std::size_t>(first - chosen.begin());
    chosen.insert(place, Instance{sound, event, half});
    // A copy ranked past the limit is never sent, and a later one that
    // walks that far is dropped anyway: keep at most `limit` of a sound.
    const std::size_t past = runStart + static_cast<std::size_t>(setting.limit);
    if (past < chosen.size() && chosen[past].sound == sound)
        chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(past));
    if (run) {
        run->count = std::min(run->count + 1, static_cast<std::int32_t>(setting.limit));
        run->quietest = chosen[runStart].volume;
        for (std::size_t n = 1; n < static_cast<std::size_t>(run->count); ++n)
            run->quietest = std::min(run->quietest, chosen[runStart + n].volume);
        if (run->count == setting.limit) {
            run->skipFrom = quietFrom(setting.range, setting.olderFirst ? run->quietest - 5 : run->quietest + 4);
            scratchCut[sound] = std::min(setting.silentFrom, run->skipFrom);
        }
    }
}

// keepCopy for a stream's run alone (`held`: its copies, room for the
// limit or for every copy of the stream, whichever is fewer), narrowing the
// stream's `cut`.
[[gnu::always_inline]] inline void keepInRun(Instance* held, Run& run, double& cut, const SoundFacts& setting,
                                             std::uint32_t sound, std::uint32_t event, std::int32_t half) {
    const std::int32_t limit = setting.limit;
    if (run.count == limit && (setting.olderFirst ? run.quietest > half + 4 : run.quietest >= half - 4))
        return;
    std::int32_t place = 0;
    while (place < run.count && staysAhead(held[place].volume, half, setting.olderFirst))
        ++place;
    if (place >= limit) // ranked past the limit
        return;
    // The copy goes in at `place`, each after it moves up one, and a full
    // run drops its last; the quietest is read on the way.
    run.count = std::min(run.count + 1, limit);
    Instance moving{sound, event, half};
    std::int32_t quietest = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t n = 0; n < run.count; ++n) {
        if (n >= place)
            std::swap(moving, held[n]);
        quietest = std::min(quietest, held[n].volume);
    }
    run.quietest = quietest;
    if (run.count == limit) {
        run.skipFrom = quietFrom(setting.range, setting.olderFirst ? run.quietest - 5 : run.quietest + 4);
        cut = std::min(setting.silentFrom, run.skipFrom);
    }
}

// At a listener's start: the streamed copies within earshot that the
// one-by-one reading takes (those still open: once a copy's region tag is
// fixed, it leaves for good), marked in `passed`. A copy that has left is
// seen here until the open events are laid out again, once a quarter of
// them have left.
void openCopies(SoundDigest& d, const std::vector<SoundEvent>& events, double lx, double ly, double* square,
                std::uint64_t* passed) {
    if (d.departed * 4 > d.open.size())
        layOutOpen(d, events);
    const DigestEvent* open = d.openEvents.data();
    const std::uint16_t* tags = d.tags.data();
    std::uint8_t* handled = d.handled.data();
    std::int32_t* handedOn = d.handedOn.data();
    visitCells(d.openStart.data(), d.openReach, lx, ly, [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t k = from; k < to; ++k) {
            const DigestEvent& e = open[k];
            const double dx = e.x - lx, dy = e.y - ly;
            const double squared = dx * dx + dy * dy + 0.1;
            if (!(squared < e.reach2))
                continue;
            const std::uint32_t i = e.event;
            const bool takes = tags[i] >= tagUnknown;
            handled[i] = takes;
            if (!takes)
                continue;
            handedOn[i] = 0;
            square[i] = squared;
            passed[i >> 6] |= std::uint64_t{1} << (i & 63);
        }
    });
}

// Four single-precision lanes, and the masks their comparisons give.
using Floats = float __attribute__((vector_size(16)));
using Lanes = std::int32_t __attribute__((vector_size(16)));

// Bit k: lane k of a comparison's mask is set.
inline unsigned laneBits(Lanes within) {
#if defined(__SSE__)
    return static_cast<unsigned>(__builtin_ia32_movmskps(reinterpret_cast<Floats>(within)));
#else
    unsigned bits = 0;
    for (int k = 0; k < 4; ++k)
        bits |= static_cast<unsigned>(within[k] != 0) << k;
    return bits;
#endif
}

// A bound on the square of a distance in single precision, a little above
// `squared`: the single-precision square errs by far less than the margin,
// so a copy it puts at or past the bound is at or past `squared` for certain.
inline float singleBound(double squared) {
    return static_cast<float>(squared * (1 + 0x1p-20));
}

// Whether the listener's team, id or chant keeps it from the event.
inline bool keptOut(const SoundEvent& event, const SoundListener& listener) {
    return (event.mode == 1 && (listener.team == 0 || listener.team != event.value)) ||
           (event.mode == 2 && listener.id != event.value) ||
           (listener.chantHeld == 0 && event.sound >= 186 && event.sound <= 193 && event.objectId == listener.id);
}

// Each capped stream, newest first, offered to its run: the copies the
// one-by-one reading took with the loudness it handed on, the others with
// their fixed region tag, the listener's team, id and chant, and their own
// loudness. Only copies short of the sound's cut can change the run, so
// eight at a time are first held to it in single precision. Each run is
// written at `at` as it ends, the streams by their sound, lowest first: the
// order the chosen copies are sent in. Gives the end of the messages.
std::uint8_t* hearStreams(const SoundDigest& d, const SoundEvent* events, const SoundListener& listener, double lx,
                          double ly, std::uint8_t* at, double extent) {
    const float* xs = d.streamX.data();
    const float* ys = d.streamY.data();
    const std::uint32_t* streamEvent = d.streamEvent.data();
    const std::uint8_t* handled = d.handled.data();
    const std::int32_t* handedOn = d.handedOn.data();
    const std::uint16_t* tags = d.tags.data();
    const std::uint8_t* picky = d.picky.data();
    const Floats lxs = {listener.x, listener.x, listener.x, listener.x};
    const Floats lys = {listener.y, listener.y, listener.y, listener.y};
    std::vector<Instance>& held = scratchHeld;
    for (const std::uint32_t s : d.streamOrder) {
        const SoundStream& stream = d.streams[s];
        const SoundFacts& setting = d.facts[stream.entry];
        if (setting.limit < 0) // never sent
            continue;
        Run run;
        double cut = openCut(setting);
        held.resize(std::min<std::size_t>(static_cast<std::size_t>(setting.limit), stream.end - stream.begin));
        // Returns the bound the next copies are held to.
        const auto offer = [&](std::uint32_t j) __attribute__((always_inline)) {
            const std::uint32_t i = streamEvent[j];
            // Within earshot (where `handled` is this listener's) and short of the cut.
            const double dx = static_cast<double>(xs[j]) - lx, dy = static_cast<double>(ys[j]) - ly;
            const double squared = dx * dx + dy * dy + 0.1;
            if (squared < stream.heardBelow && squared < cut) {
                std::int32_t half = 0;
                if (handled[i]) {
                    half = handedOn[i];
                    if (half < 0)
                        half = loudnessWithin(setting.range, squared, setting.reciprocal) / 2;
                } else if (const std::uint16_t tag = tags[i]; (tag == 0 || tag == listener.regionTag) &&
                                                              (picky[i] == 0 || !keptOut(events[i], listener))) {
                    half = loudnessWithin(setting.range, squared, setting.reciprocal) / 2;
                }
                if (half != 0)
                    keepInRun(held.data(), run, cut, setting, stream.entry, i, half);
            }
            return singleBound(std::min(stream.heardBelow, cut));
        };
        float bound = singleBound(std::min(stream.heardBelow, cut));
        const std::uint32_t end = stream.end;
        std::uint32_t j = stream.begin;
        while (j + 8 <= end) {
            // The next eight with a copy short of the bound: a scan that
            // offers nothing, so keeps what it reads in registers.
            const Floats bounds = {bound, bound, bound, bound};
            unsigned lanes = 0;
            for (; j + 8 <= end; j += 8) {
                Floats x0, y0, x1, y1;
                std::memcpy(&x0, xs + j, sizeof x0);
                std::memcpy(&y0, ys + j, sizeof y0);
                std::memcpy(&x1, xs + j + 4, sizeof x1);
                std::memcpy(&y1, ys + j + 4, sizeof y1);
                const Floats dx0 = x0 - lxs, dy0 = y0 - lys, dx1 = x1 - lxs, dy1 = y1 - lys;
                const Lanes within0 = dx0 * dx0 + dy0 * dy0 < bounds, within1 = dx1 * dx1 + dy1 * dy1 < bounds;
                lanes = laneBits(within0) | laneBits(within1) << 4;
                if (lanes != 0)
                    break;
            }
            if (lanes == 0)
                break;
            // A run that puts the older of equals first may let its cut grow
            // again: while it stands above the lanes' bound, each lane after
            // is offered as it is.
            const float laneBound = bound;
            while (lanes != 0) {
                std::uint32_t k = static_cast<std::uint32_t>(std::countr_zero(lanes));
                lanes &= lanes - 1;
                bound = offer(j + k);
                for (++k; k < 8 && bound > laneBound; ++k) {
                    lanes &= ~(1u << k);
                    bound = offer(j + k);
                }
            }
            j += 8;
        }
        for (; j < stream.end; ++j) {
            const float dx = xs[j] - listener.x, dy = ys[j] - listener.y;
            if (dx * dx + dy * dy < bound)
                bound = offer(j);
        }
        for (std::int32_t n = 0; n < run.count; ++n) {
            const SoundEvent& event = events[held[static_cast<std::size_t>(n)].event];
            at = writeAudioMessage(at, event.objectId == listener.id, panFor(event.x - listener.x, extent), event.sound,
                                   held[static_cast<std::size_t>(n)].volume);
        }
    }
    return at;
}

// One listener's choice over the digest just built.
// `Gathered` is digest.cells, made a constant so that each form's loops carry
// no test of it.
template <bool Gathered>
void hearFromDigest(World& w, SoundDigest& digest, const SoundListener& asked, std::vector<std::uint8_t>& out) {
    // A copy of its own, which the messages written cannot touch: its fields
    // stay in registers across the loops that write them.
    const SoundListener listener = asked;
    std::vector<Instance>& chosen = scratchInstances;
    std::vector<std::uint64_t>& passedBits = scratchPassed;
    std::array<Run, qor::audio::kSoundSettingCount>& runs = scratchRuns;
    std::array<double, qor::audio::kSoundSettingCount + 1>& cut = scratchCut;
    for (const Instance& c : chosen)
        if (c.sound < qor::audio::kSoundSettingCount) {
            runs[c.sound] = Run{};
            cut[c.sound] = openCut(factsOf(digest, c.sound));
        }
    chosen.clear();
    // A listener at no finite place is out of every event's reach.
    if (!std::isfinite(listener.x) || !std::isfinite(listener.y))
        return;
    const double lx = static_cast<double>(listener.x), ly = static_cast<double>(listener.y);
    passedBits.assign((w.soundEvents.size() + 63) / 64, 0);
    std::vector<double>& squares = scratchSquares;
    if (squares.size() < w.soundEvents.size())
        squares.resize(w.soundEvents.size());
    double* square = squares.data();
    std::uint64_t* passed = passedBits.data();
    if constexpr (Gathered) {
        scratchHeard.assign(passedBits.size(), 0);
        if (scratchSettled.size() < 4 * w.soundEvents.size())
            scratchSettled.resize(4 * w.soundEvents.size());
    }
    std::uint64_t* ready = scratchHeard.data();
    std::uint8_t* settled = scratchSettled.data();
    const SoundEvent* events = w.soundEvents.data();
    const double extent = static_cast<double>(panDivisor(listener.panExtent));
    if (!digest.cells) {
        for (std::size_t i = 0; i < w.soundEvents.size(); ++i) {
            const SoundEvent& event = w.soundEvents[i];
            const SoundSetting& setting = *settingOf(w.soundTable, event.sound);
            const double reach = static_cast<double>(setting.range);
            const double squared = squaredDistance(event.x, event.y, lx, ly);
            square[i] = squared;
            const bool heard = (setting.range > 0) & (setting.variants > 0) & (squared < reach * reach);
            passed[i >> 6] |= static_cast<std::uint64_t>(heard) << (i & 63);
        }
    }
    if constexpr (Gathered)
        openCopies(digest, w.soundEvents, lx, ly, square, passed);
    const DigestEvent* cellEvents = digest.events.data();
    for (std::size_t c = 0; c < digest.classes; ++c) {
        const std::uint8_t* halves =
            digest.halvesStart[c] < 0 ? nullptr : digest.classHalves.data() + digest.halvesStart[c];
        const double range = static_cast<double>(digest.classRange[c]);
        visitCells(digest.cellStart.data() + c * digestClassCells, digest.classReach[c], lx, ly,
                   [&](std::uint32_t from, std::uint32_t to) {
                       for (std::uint32_t k = from; k < to; ++k) {
                           const DigestEvent& e = cellEvents[k];
                           const double dx = e.x - lx, dy = e.y - ly;
                           const double squared = dx * dx + dy * dy + 0.1;
                           if (!(squared < e.reach2))
                               continue;
                           const std::uint64_t bit = std::uint64_t{1} << (e.event & 63);
                           if (!e.plain) {
                               if (!e.settled) {
                                   square[e.event] = squared;
                                   passed[e.event >> 6] |= bit;
                                   continue;
                               }
                               if ((e.tag != 0 && e.tag != listener.regionTag) ||
                                   (e.picky && keptOut(events[e.event], listener)))
                                   continue;
                           }
                           std::int32_t half = 0;
                           if (halves != nullptr) {
                               // loudnessWithin's answer, read from the table by the root's whole part.
                               // The square passed the test above, so it is a number, and at least 0.1.
                               if (!(squared >= 0))
                                   __builtin_unreachable();
                               const double d = std::sqrt(squared);
                               if (!(d < range))
                                   continue;
                               half = halves[static_cast<std::int64_t>(d)];
                           } else {
                               const SoundFacts& setting = factsOf(digest, events[e.event].sound);
                               half = loudnessWithin(setting.range, squared, setting.reciprocal) / 2;
                           }
                           if (half == 0)
                               continue;
                           // The event's x is a float's value exactly: the offset is the event's own,
                           // and within the table's range, far inside 1e9, where the table is read.
                           const float offset = static_cast<float>(e.x) - listener.x;
                           writePlacedMessage(settled + 4 * static_cast<std::size_t>(e.event), e.maker == listener.id,
                                              halves != nullptr ? panOfNear(static_cast<std::int32_t>(offset), extent)
                                                                : panFor(offset, extent),
                                              e.placed, half);
                           ready[e.event >> 6] |= bit;
                       }
                   });
    }
    // Newest event first, as the events would be read one by one: the tests
    // that read only the event and the listener, then the region check, which
    // may turn the polygon ray, for those loud enough, then the choice. The
    // loudness waits on a root and a division, so the squared bounds answer
    // first where they can: a copy surely silent is dropped before any check,
    // and one surely quiet enough for the full run of its sound to keep it
    // out (or of a sound never sent) needs only to be surely heard at all
    // for its check to run.
    // At most one message for each event.
    std::vector<std::uint8_t>& buffer = scratchMessages;
    if (buffer.size() < 4 * w.soundEvents.size())
        buffer.resize(4 * w.soundEvents.size());
    std::uint8_t* at = buffer.data();
    const std::uint16_t* tags = digest.tags.data();
    const std::uint8_t* picky = digest.picky.data();
    // An unlimited sound's message, sent in event order: gathered, it goes
    // to its event's place beside the settled copies' messages, and all of
    // them are sent once this reading is done, in one walk.
    const auto send = [&](std::size_t i, bool own, std::int8_t pan, std::uint32_t sound, std::int32_t half) {
        if constexpr (Gathered) {
            writeAudioMessage(settled + 4 * i, own, pan, sound, half);
            ready[i >> 6] |= std::uint64_t{1} << (i & 63);
        } else {
            at = writeAudioMessage(at, own, pan, sound, half);
        }
    };
    for (std::size_t word = passedBits.size(); word-- > 0;) {
        for (std::uint64_t bits = passed[word] & ~(Gathered ? ready[word] : 0); bits != 0;) {
            const int bit = 63 ^ std::countl_zero(bits);
            bits &= ~(std::uint64_t{1} << bit);
            const std::size_t i = word * 64 + static_cast<std::size_t>(bit);
            const SoundEvent& event = events[i];
            if constexpr (Gathered) {
                // A copy of a fixed tag: kept out by team, id or chant, past
                // its cut or of another region it changes nothing, and of an
                // unlimited sound it is sent once heard.
                const std::uint16_t tag = tags[i];
                if (tag < tagUnknown) {
                    const double squared = square[i];
                    if ((tag != 0 && tag != listener.regionTag) || squared >= cut[cutEntryOf(event.sound)] ||
                        (picky[i] != 0 && keptOut(event, listener)))
                        continue;
                    const SoundFacts& setting = factsOf(digest, event.sound);
                    if (setting.limit == 0) {
                        const std::int32_t half = loudnessWithin(setting.range, squared, setting.reciprocal) / 2;
                        if (half != 0)
                            send(i, event.objectId == listener.id, panFor(event.x - listener.x, extent), event.sound,
                                 half);
                        continue;
                    }
                }
            }
            const bool skip = ((!Gathered || picky[i] != 0) && keptOut(event, listener)) ||
                              (Gathered && tags[i] != 0 && tags[i] < tagUnknown && tags[i] != listener.regionTag);
            if (skip)
                continue;
            if constexpr (!Gathered)
                learnFacts(digest, w.soundTable, event.sound);
            const SoundFacts& setting = factsOf(digest, event.sound);
            const double squared = square[i];
            if (squared >= setting.silentFrom)
                continue;
            Run* run = event.sound < qor::audio::kSoundSettingCount ? &runs[event.sound] : nullptr;
            // A streamed copy's run is worked out after this reading, which
            // hands on its loudness.
            const bool streamed = Gathered && run != nullptr && setting.limit != 0;
            const bool passedOver = !streamed && (setting.limit < 0 || (run && squared >= run->skipFrom));
            // A streamed copy surely loud enough to be heard needs only its
            // check here: its stream works its loudness out if it offers it.
            std::int32_t half = 0;
            if ((!passedOver && !streamed) || squared >= setting.audibleBelow) {
                half = loudnessWithin(setting.range, squared, setting.reciprocal) / 2;
                if (half == 0)
                    continue;
            }
            if constexpr (!Gathered) {
                // soundRegionTagAt, its commonest answers without the call: a
                // sound of no player on a map without polygons, or one whose
                // check is remembered.
                std::uint8_t tag = 0;
                if (event.objectId != 0 || (!w.polygons.empty() && !rememberedTag(w, i, tag)))
                    tag = w.soundRegionTagAt(i);
                if (tag != 0 && tag != listener.regionTag)
                    continue;
            } else if (tags[i] >= tagUnknown) {
                const std::uint8_t tag = regionTagFor(w, digest, i);
                if (tag != 0 && tag != listener.regionTag)
                    continue;
            }
            if (streamed) {
                digest.handedOn[i] = half != 0 ? half : -1;
                continue;
            }
            if (passedOver)
                continue;
            if (setting.limit == 0) {
                send(i, event.objectId == listener.id, panFor(event.x - listener.x, extent), event.sound, half);
                continue;
            }
            keepCopy(chosen, run, setting, event.sound, static_cast<std::uint32_t>(i), half);
        }
    }
    if constexpr (Gathered) {
        // Nothing has been written at `at` yet. The messages are laid down
        // from the buffer's end backwards, the oldest first, which leaves
        // them newest first: taking each word's lowest bit keeps the walk's
        // own chain of steps short. They are then moved to `at`.
        std::uint8_t* const end = buffer.data() + buffer.size();
        std::uint8_t* top = end;
        for (std::size_t word = 0; word < passedBits.size(); ++word) {
            const std::uint8_t* messages = settled + 4 * 64 * word;
            for (std::uint64_t bits = ready[word]; bits != 0; bits &= bits - 1) {
                top -= 4;
                std::memcpy(top, messages + 4 * std::countr_zero(bits), 4);
            }
        }
        // With no events the buffer may have no storage at all, which
        // memmove may not be handed, even for no bytes.
        if (top != end) {
            std::memmove(at, top, static_cast<std::size_t>(end - top));
            at += end - top;
        }
        at = hearStreams(digest, events, listener, lx, ly, at, extent);
    }
    std::uint32_t runSound = 0xFFFFFFFFu;
    std::int32_t runCount = 0;
    for (const Instance& instance : chosen) {
        if (instance.sound != runSound) {
            runSound = instance.sound;
            runCount = 0;
        }
        if (++runCount > factsOf(digest, instance.sound).limit)
            continue;
        const SoundEvent& event = events[instance.event];
        at = writeAudioMessage(at, event.objectId == listener.id, panFor(event.x - listener.x, extent), event.sound,
                               instance.volume);
    }
    out.insert(out.end(), buffer.data(), at);
}

} // namespace

void World::soundsForListeners(std::span<const SoundListener> listeners, std::span<std::vector<std::uint8_t>> outs) {
    if (outs.size() < listeners.size())
        throw std::invalid_argument("soundsForListeners: fewer outputs than listeners");
    for (std::size_t k = 0; k < listeners.size(); ++k)
        outs[k].clear();
    if (soundTable == nullptr || listeners.empty())
        return;
    SoundDigest& digest = scratchDigest;
    buildDigest(*this, soundEvents, soundTable, digest, listeners.size() > 1);
    for (std::size_t k = 0; k < listeners.size(); ++k) {
        if (digest.cells)
            hearFromDigest<true>(*this, digest, listeners[k], outs[k]);
        else
            hearFromDigest<false>(*this, digest, listeners[k], outs[k]);
    }
}

void World::soundsForListener(const SoundListener& listener, std::vector<std::uint8_t>& out) {
    soundsForListeners(std::span<const SoundListener>(&listener, 1), std::span<std::vector<std::uint8_t>>(&out, 1));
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

namespace {

// The material bits of the wall kind a wall cell names; 0 (no sound) for a
// kind the thing database does not have.
std::uint16_t wallKindMaterial(const World& world, std::uint32_t kind) {
    if (world.thingDb == nullptr || kind >= world.thingDb->walls.size())
        return 0;
    return static_cast<std::uint16_t>(world.thingDb->walls[kind].material);
}

// What strikes a wall for its sound: the weapon a player or creature
// wields, else the source itself (a bare hand, a missile, a held weapon).
const ServerObject& wallHitter(World& world, const ServerObject& source) {
    std::uint32_t weapon = 0;
    if (source.playerData)
        weapon = source.playerData->weaponId;
    else if (source.monsterData)
        weapon = source.monsterData->weaponId;
    if (const ServerObject* wielded = weapon ? world.objectById(weapon) : nullptr)
        return *wielded;
    return source;
}

} // namespace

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

// A blow that wears a breakable wall sounds by the wall's material alone.
void SoundRules::wallHitSound(World& world, const ServerObject& source, std::uint32_t kind) {
    world.playBreakableHitSound(source, wallKindMaterial(world, kind));
}

// A blow on a wall that does not break sounds as the hitter's material on
// the wall's: a sword on stone, an arrow on wood.
void SoundRules::wallImpactEffect(World& world, const ServerObject& source, std::uint32_t kind) {
    world.playHitSound(source, wallKindMaterial(world, kind), wallHitter(world, source).material);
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

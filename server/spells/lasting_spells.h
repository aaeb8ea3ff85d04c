#pragma once

// Lasting spells: the spells whose effect runs over many frames (channelled,
// timed and held spells, summons, Charm and the delayed moves). Each running
// one is a record in the world's list; records never move while listed, so
// the per-frame code and the per-spell code may hold references to them
// across calls. A record stopped during its own frame stays listed until that
// frame returns.

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

struct DurationSpell {
    std::uint32_t id = 0;
    std::uint32_t spell = 0;
    std::int32_t level = 0;
    std::uint32_t ownerId = 0;
    std::uint32_t casterId = 0;
    std::uint8_t fromGlyph = 0;
    std::uint32_t glyphId = 0;
    float fromX = 0, fromY = 0;
    std::uint32_t shownTargetId = 0;
    std::uint32_t targetId = 0;
    float targetX = 0, targetY = 0;
    std::uint32_t startFrame = 0;
    std::uint32_t firstStep = 0;
    std::uint32_t endFrame = 0;
    std::int32_t value = 0;
    float carry = 0;
    // Chain Lightning's bolts of this frame (new pairs at the front) and of
    // the frame before: {from id, to id}.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bolts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> previousBolts;
    void addBoltFront(std::uint32_t fromId, std::uint32_t toId) { bolts.insert(bolts.begin(), {fromId, toId}); }
    float trail[4] = {0, 0, 0, 0};
    std::uint32_t chargeId = 0;
    std::uint8_t released = 0;
    std::string summonType;
    float spotX = 0, spotY = 0;
    std::uint8_t summonFacing = 0;
    std::uint16_t summonId = 0;
    std::uint8_t summoned = 0;
    std::uint8_t ended = 0;
    std::uint8_t withStaff = 0;
    std::uint32_t staffId = 0;
    std::uint8_t noStart = 0;
    std::uint8_t inUse = 0;
    std::uint8_t removePending = 0;
    // Set while its end effects run, so that a nested removal of the same
    // record does nothing.
    std::uint8_t removing = 0;
};

// The world's list of lasting spells, newest first, with the counters that
// number records and summons.
struct LastingSpellList {
    std::list<DurationSpell> records;
    std::uint32_t counter = 0;
    std::uint16_t summonCounter = 0;

    std::size_t count() const noexcept { return records.size(); }
    // The listed record with this id, or null.
    DurationSpell* find(std::uint32_t id) noexcept;
    // The next summon effect id: 0 to 64999, then round again.
    std::uint16_t nextSummonId() noexcept;
};

inline constexpr std::uint32_t spellChainLightning = 43;
inline constexpr std::uint32_t spellPlasma = 59;
inline constexpr std::uint32_t spellShield = 51;

// Whether a spell id is one of the summons (they count as one spell when an
// older cast is replaced).
constexpr bool isSummonSpell(std::uint32_t spell) noexcept {
    return spell >= 75 && spell <= 114;
}

namespace Spells {

// Starts a lasting spell. `owner` is the object it is cast on behalf of,
// `source` the item, glyph or caster it comes from; each may be null.
// Returns whether the spell now runs (or already ran).
bool startLasting(Fight& fight, std::uint32_t spell, ServerObject* owner, ServerObject* caster, ServerObject* source,
                  ServerObject* target, float x, float y, std::int32_t level, std::uint32_t duration, bool noStart);
// Stops one record: the spell-state report and the off effects; its end
// effects run when it is removed.
void stopLasting(Fight& fight, DurationSpell& record);
// Removes one stopped record with its end effects (left listed while its own
// frame runs).
void removeLasting(Fight& fight, DurationSpell& record);
// The frame pass over the list, from the front.
void runLasting(Fight& fight);

// Caster-wide stops, each over the whole list in list order.
void stopChannelling(Fight& fight, const ServerObject& caster);
void endLastingOf(Fight& fight, std::uint32_t spell, const ServerObject& caster);
void endOffensiveLasting(Fight& fight, const ServerObject& object);
// Every record of a caster (spell 0), or of one spell, summons counting as one.
void stopLastingOf(Fight& fight, const ServerObject& caster, std::uint32_t spell);

// The caster-to-target effect and one Chain Lightning bolt's effect.
void durationFx(World& world, const DurationSpell& record, bool on, std::uint32_t otherId);
void chainBoltFx(World& world, const DurationSpell& record, bool on, std::uint32_t fromId, std::uint32_t toId);
// Queues a personal message for the player of one object.
void sendTo(World& world, const ServerObject& object, std::vector<std::uint8_t> bytes);

} // namespace Spells
} // namespace qor::server

#include "server/spells/lasting_spells.h"
#include "server/spells/lasting_rules.h"

#include "server/spells/chain_lightning.h"
#include "server/spells/channelled_spells.h"
#include "server/spells/magic_walls.h"
#include "server/spells/summon_spells.h"
#include "server/spells/teleport_spells.h"
#include "server/spells/timed_spells.h"
#include "server/world/fight.h"
#include "server/world/monster_data.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "server/world/world_sounds.h"

#include "qor/core/byte_writer.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <iterator>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint32_t flagOnSound = 0x4;
constexpr std::uint32_t flagOffensive = 0x20;
constexpr std::uint8_t opReportSpellStat = 0xDF;
constexpr std::uint8_t opFxDurationSpell = 0x9E;
constexpr std::uint8_t actionAfterLasting = 13;
constexpr std::uint32_t minimapLasting = 2;

constexpr std::uint32_t channelledSpells[] = {8, 22, 24, 35, spellChainLightning, spellPlasma, 67};

using Iterator = std::list<DurationSpell>::iterator;

bool isChannelled(std::uint32_t spell) {
    return std::find(std::begin(channelledSpells), std::end(channelledSpells), spell) != std::end(channelledSpells);
}

bool sameSpellFamily(std::uint32_t a, std::uint32_t b) {
    return a == b || (isSummonSpell(a) && isSummonSpell(b));
}

std::uint32_t spellFlags(const Fight& fight, std::uint32_t spell) {
    const qor::things::ThingDb* things = fight.things ? fight.things : fight.world.thingDb;
    if (!things)
        return 0;
    const qor::things::SpellRecord* record = things->spell(spell);
    return record ? record->flags : 0;
}

void playSpellSound(Fight& fight, std::uint32_t spell, std::uint32_t which, const ServerObject& at) {
    const qor::things::ThingDb* things = fight.things ? fight.things : fight.world.thingDb;
    if (things)
        fight.world.playSoundNamed(spellSound(*things, spell, which), at);
}

// The per-spell operations; a record started without its own start runs none.
int lastingBegin(Fight& fight, DurationSpell& record) {
    if (record.spell == spellWall)
        return Spells::wallSpellBegin(fight, record);
    return fight.world.seams->lasting->lastingBegin(fight, record);
}
int lastingFrame(Fight& fight, DurationSpell& record) {
    return record.noStart ? 0 : fight.world.seams->lasting->lastingFrame(fight, record);
}
void lastingEnd(Fight& fight, DurationSpell& record) {
    if (!record.noStart && record.spell == spellWall)
        return Spells::wallSpellEnd(fight, record);
    if (!record.noStart)
        fight.world.seams->lasting->lastingEnd(fight, record);
}

// The end effects of a removal; whether the record may leave the list now.
bool removalEffects(Fight& fight, DurationSpell& record) {
    World& w = fight.world;
    record.removing = 1;
    ServerObject* caster = w.objectById(record.casterId);
    if (caster)
        playSpellSound(fight, record.spell, 2, *caster);
    lastingEnd(fight, record);
    caster = w.objectById(record.casterId);
    if (caster && (caster->classes & MONSTER) && caster->monsterData) {
        MonsterData& m = *caster->monsterData;
        if (m.top >= 0 && static_cast<std::size_t>(m.top) < m.stack.size()) {
            const AiStackEntry& top = m.stack[static_cast<std::size_t>(m.top)];
            if (top.kind == ai::ACTION_CAST_DURATION_SPELL && top.wordA() == record.spell)
                aiPopAction(fight, *caster);
        }
    }
    if (caster && (caster->classes & PLAYER) && caster->playerData && !caster->hasFlag(DEAD)) {
        PlayerData& p = *caster->playerData;
        if (p.action != actionAfterLasting) {
            p.previousAction = p.action;
            p.action = actionAfterLasting;
            p.actionStart = fight.frame;
            p.animFrame = 0;
        }
    }
    record.removing = 0;
    if (record.inUse) {
        record.removePending = 1;
        return false;
    }
    return true;
}

} // namespace

namespace Spells {

void sendTo(World& world, const ServerObject& object, std::vector<std::uint8_t> bytes) {
    world.queueForPlayer(object, std::move(bytes));
}

bool startLasting(Fight& fight, std::uint32_t spell, ServerObject* owner, ServerObject* caster, ServerObject* source,
                  ServerObject* target, float x, float y, std::int32_t level, std::uint32_t duration, bool noStart) {
    World& w = fight.world;
    LastingSpellList& list = w.lastingSpells;
    bool glyph = false;
    if (source) {
        if (atomIs(source->typeAtom, "Glyph"))
            glyph = true;
        else if (!caster || caster->hasFlag(DEAD | DESTROYED))
            return false;
    }
    if (caster && (spell == spellChainLightning || spell == spellPlasma)) {
        for (const DurationSpell& r : list.records)
            if (r.spell == spell && !r.fromGlyph && r.casterId == caster->id && !r.ended)
                return true;
    }
    if (caster)
        endLastingOf(fight, spell, *caster);
    for (auto it = list.records.begin(); it != list.records.end();)
        it = it->ended ? removeLasting(fight, it) : std::next(it);

    DurationSpell record;
    record.id = ++list.counter;
    record.spell = spell;
    record.level = level;
    record.ownerId = owner ? owner->id : 0;
    record.casterId = caster ? caster->id : 0;
    if (glyph) {
        record.fromGlyph = 1;
        record.glyphId = source->id;
        record.fromX = source->x;
        record.fromY = source->y;
    } else if (caster) {
        record.fromX = caster->x;
        record.fromY = caster->y;
    }
    record.targetId = target ? target->id : 0;
    record.targetX = x;
    record.targetY = y;
    record.startFrame = record.firstStep = fight.frame;
    record.endFrame = fight.frame + duration;
    record.noStart = noStart ? 1 : 0;
    list.records.push_front(std::move(record));
    DurationSpell& made = list.records.front();

    if (caster)
        playSpellSound(fight, spell, (spellFlags(fight, spell) & flagOnSound) ? 1 : 0, *caster);
    if (noStart)
        return true;
    if (lastingBegin(fight, made) != 0) {
        stopLasting(fight, made);
        return false;
    }
    return true;
}

void stopLasting(Fight& fight, DurationSpell& record) {
    World& w = fight.world;
    if (ServerObject* caster = w.objectById(record.casterId); caster && (caster->classes & PLAYER)) {
        std::vector<std::uint8_t> b{opReportSpellStat};
        qor::appendU16(b, record.spell);
        qor::appendU16(b, 0);
        b.push_back(record.spell == spellChainLightning ? 0 : 15);
        sendTo(w, *caster, std::move(b));
    }
    if (record.spell == spellChainLightning) {
        const auto bolts = record.bolts; // the off effects may not change the list under us
        for (const auto& [from, to] : bolts)
            chainBoltFx(w, record, false, from, to);
    } else {
        durationFx(w, record, false, record.targetId);
    }
    record.ended = 1;
}

Iterator removeLasting(Fight& fight, Iterator it) {
    LastingSpellList& list = fight.world.lastingSpells;
    if (it->removePending || it->removing)
        return std::next(it);
    if (!removalEffects(fight, *it))
        return std::next(it);
    return list.records.erase(it);
}

void runLasting(Fight& fight) {
    World& w = fight.world;
    LastingSpellList& list = w.lastingSpells;
    for (auto it = list.records.begin(); it != list.records.end();) {
        DurationSpell& r = *it;
        if (r.removing) {
            ++it;
            continue;
        }
        if (r.ended) {
            it = removeLasting(fight, it);
            continue;
        }
        if (r.casterId) {
            const ServerObject* caster = w.objectById(r.casterId);
            if (!caster || caster->hasFlag(DEAD | DESTROYED))
                r.casterId = 0;
        }
        if (r.ownerId) {
            const ServerObject* owner = w.objectById(r.ownerId);
            if (!owner || owner->hasFlag(DESTROYED))
                r.ownerId = 0;
        }
        if (r.casterId == 0 && !r.fromGlyph) {
            stopLasting(fight, r);
            ++it;
            continue;
        }
        if (r.targetId) {
            const ServerObject* target = w.objectById(r.targetId);
            if (!target || target->hasFlag(DESTROYED))
                r.targetId = 0;
        }
        r.inUse = 1;
        const bool timedOut = r.endFrame != r.startFrame && fight.frame >= r.endFrame;
        const bool done = timedOut || lastingFrame(fight, r) != 0;
        r.inUse = 0;
        if (r.removePending) {
            it = list.records.erase(it);
            continue;
        }
        if (done)
            stopLasting(fight, r);
        ++it;
    }
}

void stopChannelling(Fight& fight, const ServerObject& caster) {
    for (DurationSpell& r : fight.world.lastingSpells.records)
        if (r.casterId == caster.id && isChannelled(r.spell))
            stopLasting(fight, r);
}

void endLastingOf(Fight& fight, std::uint32_t spell, const ServerObject& caster) {
    for (DurationSpell& r : fight.world.lastingSpells.records)
        if (r.casterId == caster.id && sameSpellFamily(r.spell, spell))
            stopLasting(fight, r);
}

void endOffensiveLasting(Fight& fight, const ServerObject& object) {
    for (DurationSpell& r : fight.world.lastingSpells.records)
        if (r.casterId == object.id && (spellFlags(fight, r.spell) & flagOffensive))
            stopLasting(fight, r);
}

void stopLastingOf(Fight& fight, const ServerObject& caster, std::uint32_t spell) {
    for (DurationSpell& r : fight.world.lastingSpells.records)
        if (r.casterId == caster.id && (spell == 0 || sameSpellFamily(r.spell, spell)))
            stopLasting(fight, r);
}

void durationFx(World& world, const DurationSpell& record, bool on, std::uint32_t otherId) {
    std::uint8_t kind = 0;
    switch (record.spell) {
        case 7:
            kind = on ? 3 : 10;
            break;
        case 9:
            kind = on ? 2 : 9;
            break;
        case 22:
            kind = on ? 5 : 12;
            break;
        case 24:
            kind = on ? 4 : 11;
            break;
        case 35:
            kind = on ? 6 : 13;
            break;
        case spellPlasma:
            kind = on ? 1 : 8;
            break;
        default:
            return;
    }
    ServerObject* caster = world.objectById(record.casterId);
    ServerObject* other = world.objectById(otherId);
    if (!caster || !other)
        return;
    ServerObject* first = caster;
    ServerObject* second = other;
    if (record.spell == 35) {
        if (caster == other)
            return;
        std::swap(first, second);
    }
    std::vector<std::uint8_t> b{opFxDurationSpell, kind};
    b.push_back(record.spell == spellPlasma ? static_cast<std::uint8_t>(caster->facing)
                                            : static_cast<std::uint8_t>(record.level));
    qor::appendU16(b, first->networkNumber());
    qor::appendU16(b, second->networkNumber());
    world.queueMessage(std::move(b), 1, 0);
    for (ServerObject* o : {first, second}) {
        if (on)
            world.monitorForAll(*o, minimapLasting);
        else
            world.unmonitorForAll(*o, minimapLasting);
    }
}

void chainBoltFx(World& world, const DurationSpell& record, bool on, std::uint32_t fromId, std::uint32_t toId) {
    if (fromId == 0 || toId == 0 || !world.objectById(fromId) || !world.objectById(toId))
        return;
    std::vector<std::uint8_t> b{opFxDurationSpell, static_cast<std::uint8_t>(on ? 3 : 10),
                                static_cast<std::uint8_t>(record.level)};
    qor::appendU16(b, fromId);
    qor::appendU16(b, toId);
    world.queueMessage(std::move(b), 1, 0);
}

} // namespace Spells

namespace {

DurationSpell* runningShieldOn(World& world, std::uint32_t targetId) {
    for (DurationSpell& r : world.lastingSpells.records)
        if (r.spell == spellShield && !r.ended && r.targetId == targetId && targetId != 0)
            return &r;
    return nullptr;
}

} // namespace

void LastingRules::lastingPass(Fight& fight) {
    Spells::runLasting(fight);
}

void LastingRules::endLastingOf(Fight& fight, ServerObject& caster, std::uint32_t spell) {
    Spells::endLastingOf(fight, spell, caster);
}

void LastingRules::stopLastingSpells(Fight& fight, ServerObject& caster, std::uint32_t spell) {
    Spells::stopLastingOf(fight, caster, spell);
}

void LastingRules::stopChannelling(Fight& fight, ServerObject& unit) {
    Spells::stopChannelling(fight, unit);
}

bool LastingRules::lastingSpellEnding(World& world, std::uint32_t spellRecordId) {
    const DurationSpell* record = world.lastingSpells.find(spellRecordId);
    return record && record->ended;
}

bool LastingRules::lastingShield(World& world, std::uint32_t targetId, std::uint32_t& remaining) {
    const DurationSpell* shield = runningShieldOn(world, targetId);
    if (!shield)
        return false;
    remaining = static_cast<std::uint32_t>(std::max(shield->value, 0));
    return true;
}

void LastingRules::setLastingShield(World& world, std::uint32_t targetId, std::uint32_t remaining) {
    if (DurationSpell* shield = runningShieldOn(world, targetId))
        shield->value = static_cast<std::int32_t>(std::min<std::uint32_t>(remaining, 0x7FFFFFFF));
}

bool LastingRules::drainShieldSpell(Fight& fight, ServerObject& target, int amount) {
    DurationSpell* shield = runningShieldOn(fight.world, target.id);
    if (!shield)
        return false;
    const std::int64_t left = static_cast<std::int64_t>(shield->value) - amount;
    shield->value = static_cast<std::int32_t>(std::max<std::int64_t>(left, 0));
    if (shield->value <= 0)
        Spells::stopLasting(fight, *shield);
    return true;
}

void LastingRules::carryLastingSpells(World& old, World& next, const IdMap& ids) {
    const auto translate = [&](std::uint32_t id) -> std::uint32_t {
        if (id == 0)
            return 0;
        const auto it = ids.find(id);
        return it == ids.end() ? 0 : it->second;
    };
    for (const DurationSpell& r : old.lastingSpells.records) {
        if (r.casterId == 0)
            continue;
        const ServerObject* caster = old.objectById(r.casterId);
        if (!caster || !(caster->classes & PLAYER) || translate(r.casterId) == 0)
            continue;
        DurationSpell copy = r;
        copy.casterId = translate(r.casterId);
        copy.ownerId = translate(r.ownerId);
        copy.glyphId = translate(r.glyphId);
        copy.shownTargetId = translate(r.shownTargetId);
        copy.targetId = translate(r.targetId);
        for (auto& [from, to] : copy.bolts) {
            from = translate(from);
            to = translate(to);
        }
        copy.previousBolts.clear();
        copy.chargeId = translate(r.chargeId);
        copy.staffId = translate(r.staffId);
        if (r.spell == 54)
            copy.value = static_cast<std::int32_t>(translate(static_cast<std::uint32_t>(r.value)));
        copy.inUse = copy.removePending = copy.removing = 0;
        next.lastingSpells.records.push_back(std::move(copy));
    }
    next.lastingSpells.counter = std::max(next.lastingSpells.counter, old.lastingSpells.counter);
    next.lastingSpells.summonCounter = old.lastingSpells.summonCounter;
}

// Each lasting spell's own start, frames and end, by family; a spell of no
// family here runs on its time-out alone.
int LastingRules::lastingBegin(Fight& fight, DurationSpell& record) {
    if (isSummonSpell(record.spell))
        return Spells::summonBegin(fight, record);
    if (record.spell == spellCharm)
        return Spells::charmBegin(fight, record);
    if (Spells::isTeleportSpell(record.spell))
        return Spells::teleportBegin(fight, record);
    if (record.spell == spellChainLightning)
        return Spells::chainLightningBegin(fight, record);
    if (isChannelledSpell(record.spell))
        return channelledBegin(fight, record);
    if (isTimedSpell(record.spell))
        return timedBegin(fight, record);
    return 0;
}

int LastingRules::lastingFrame(Fight& fight, DurationSpell& record) {
    if (isSummonSpell(record.spell))
        return Spells::summonFrame(fight, record);
    if (record.spell == spellCharm)
        return Spells::charmFrame(fight, record);
    if (Spells::isTeleportSpell(record.spell))
        return Spells::teleportFrame(fight, record);
    if (record.spell == spellChainLightning)
        return Spells::chainLightningFrame(fight, record);
    if (isChannelledSpell(record.spell))
        return channelledFrame(fight, record);
    if (isTimedSpell(record.spell))
        return timedFrame(fight, record);
    return 0;
}

void LastingRules::lastingEnd(Fight& fight, DurationSpell& record) {
    if (isSummonSpell(record.spell))
        Spells::summonEnd(fight, record);
    else if (record.spell == spellCharm)
        Spells::charmEnd(fight, record);
    else if (isTimedSpell(record.spell))
        timedEnd(fight, record);
}

} // namespace qor::server

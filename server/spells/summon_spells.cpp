// The summoning spells and Charm as lasting spells: the start checks and the
// spot, the effect that shows a summon on its way and its cancel, the
// creature's arrival on the frame before the delay runs out, and a charmed
// creature's change of master.

#include "server/spells/summon_spells.h"

#include "server/motion/wall_grid.h"
#include "server/players/awards.h"
#include "server/spells/lasting_spells.h"
#include "server/spells/spell_requests.h"
#include "server/spells/spell_rules.h"
#include "server/world/creature_control.h"
#include "server/world/fight.h"
#include "server/world/summons.h"
#include "server/world/world.h"
#include "server/world/world_services.h"
#include "server/world/world_sounds.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr std::uint8_t opFxSummon = 0x7E;
constexpr std::uint8_t opFxSummonCancel = 0x7F;
constexpr std::uint32_t soundCharmFailure = 16;
constexpr std::uint32_t soundSummonComplete = 899;
constexpr std::uint32_t soundSummonAbort = 900;
constexpr std::uint32_t enchantHeld = 5;
constexpr std::uint32_t rayClearSight = 9;
constexpr float summonReach = 50;
constexpr float charmRange = 300;
constexpr int orderEscort = 4;

const qor::things::ThingDb* thingsOf(const Fight& fight) {
    return fight.things ? fight.things : fight.world.thingDb;
}

bool gone(const ServerObject* o) {
    return !o || o->hasFlag(DEAD | DESTROYED);
}

// An inform line with its number, for casters with a player record.
void tell(World& w, const ServerObject& caster, std::string_view key, std::uint8_t number) {
    if (caster.playerData)
        Spells::sendTo(w, caster, informStringMessage(key, number));
}

bool knowsGuide(const ServerObject& player, int index) {
    return index >= 1 && static_cast<std::size_t>(index) < player.playerData->guideEntries.size() &&
           player.playerData->guideEntries[static_cast<std::size_t>(index)] != 0;
}

// Whether summoning needs the creature's field guide at the start.
bool guideNeededToStart(const World& w) {
    if (w.flags & (world_flag::CoopTeams | world_flag::Quest))
        return true;
    return w.ownLevelsInArena && (w.flags & world_flag::Arena) && !w.ownLevelsBlocked;
}

bool mayControl(const Fight& fight, const ServerObject& caster, int index) {
    const qor::things::ThingDb* things = thingsOf(fight);
    return !things || fight.world.mayControlMore(*things, caster, index);
}

int sizeClassOf(const ServerObject& creature) {
    if (creature.subclasses & monster_subclass::SMALL_MONSTER)
        return 1;
    if (creature.subclasses & monster_subclass::MEDIUM_MONSTER)
        return 2;
    return 4;
}

std::uint32_t spellFlags(const Fight& fight, std::uint32_t spell) {
    const qor::things::ThingDb* things = thingsOf(fight);
    const qor::things::SpellRecord* record = things ? things->spell(spell) : nullptr;
    return record ? record->flags : 0;
}

// Whether `owner` stands in the creature's owner chain.
bool inOwnerChain(const World& w, const ServerObject& creature, const ServerObject& owner) {
    std::uint32_t id = creature.ownerId;
    for (std::size_t steps = 0; id != 0 && steps <= w.objects.size(); ++steps) {
        if (id == owner.id)
            return true;
        const ServerObject* next = w.objectById(id);
        if (!next)
            return false;
        id = next->ownerId;
    }
    return false;
}

bool finite(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

// A failed charm: the caster hears it and the record forgets its creature.
int charmFails(World& w, DurationSpell& r, ServerObject* caster) {
    r.targetId = 0;
    if (caster)
        w.playSound(soundCharmFailure, *caster);
    return 1;
}

} // namespace

namespace Spells {

int summonBegin(Fight& fight, DurationSpell& r) {
    World& w = fight.world;
    ServerObject* caster = w.objectById(r.casterId);
    if (gone(caster) || r.fromGlyph)
        return 1;
    const int index = static_cast<int>(r.spell) - 74;
    const std::string_view typeName = summonTypeName(index).value_or(std::string_view{});
    if (typeName.empty())
        return 1;
    if (caster->playerData) {
        if (guideNeededToStart(w) && !knowsGuide(*caster, index)) {
            tell(w, *caster, "Summon.c:NeedGuideToSummon", 26);
            return 1;
        }
        if (!mayControl(fight, *caster, index)) {
            tell(w, *caster, "Summon.c:CreatureControlFailed", 30);
            return 1;
        }
    }

    float sx = r.targetX, sy = r.targetY;
    if (caster->playerData) {
        // A point that is no point (NaN, infinite) is as good as unseen.
        bool clear = finite(sx, sy);
        if (clear) {
            const float dx = sx - caster->x, dy = sy - caster->y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > summonReach) {
                sx = caster->x + dx * summonReach / d;
                sy = caster->y + dy * summonReach / d;
            }
            clear = w.seams->motion->traceRay(w, rayClearSight, caster->x, caster->y, sx, sy) &&
                    !w.seams->motion->tileBit(w, sx, sy);
        }
        if (!clear) {
            sendResult(w, *caster, spell_result::UnseenTarget);
            return 1;
        }
    } else if (!finite(sx, sy) || !w.seams->motion->traceRay(w, rayClearSight, caster->x, caster->y, sx, sy)) {
        sx = caster->x;
        sy = caster->y;
    }

    const qor::things::ThingDb* things = thingsOf(fight);
    std::uint16_t typeNumber = 0;
    if (things)
        if (const qor::things::ThingType* type = things->find(typeName))
            typeNumber = static_cast<std::uint16_t>((type - things->types.data()) + 1);
    r.summonType = std::string(typeName);
    r.spotX = sx;
    r.spotY = sy;
    r.summonFacing = static_cast<std::uint8_t>(caster->facing);
    r.summonId = w.lastingSpells.nextSummonId();
    r.summoned = 0;
    const int size = things ? summonSizeClass(*things, index) : 4;
    const std::uint64_t delayIndex = size == 1 ? 0 : (size == 2 ? 1 : 2);
    const std::int32_t delay = qor::floatToInt32(w.gameNumber("SummonDuration", delayIndex));
    r.endFrame = fight.frame + static_cast<std::uint32_t>(delay);

    std::vector<std::uint8_t> b{opFxSummon};
    qor::appendU16(b, static_cast<std::uint16_t>(qor::floatToInt32(sx)));
    qor::appendU16(b, static_cast<std::uint16_t>(qor::floatToInt32(sy)));
    qor::appendU16(b, r.summonId);
    qor::appendU16(b, typeNumber);
    b.push_back(r.summonFacing);
    qor::appendU16(b, static_cast<std::uint16_t>(delay));
    w.queueMessage(std::move(b), 1, 0);
    return 0;
}

int summonFrame(Fight& fight, DurationSpell& r) {
    World& w = fight.world;
    ServerObject* caster = w.objectById(r.casterId);
    if (gone(caster))
        return 1;
    if (r.endFrame != fight.frame + 1)
        return 0;
    const int index = static_cast<int>(r.spell) - 74;
    if (caster->playerData) {
        if ((w.flags & world_flag::CoopTeams) && !knowsGuide(*caster, index)) {
            tell(w, *caster, "Summon.c:NeedGuideToSummon", 26);
            return 1;
        }
        if (!mayControl(fight, *caster, index)) {
            tell(w, *caster, "Summon.c:CreatureControlFailed", 30);
            return 1;
        }
    }
    if (ServerObject* made = summonCreature(fight, r.summonType, caster, r.summonFacing, r.spotX, r.spotY))
        w.playSound(soundSummonComplete, *made);
    r.summoned = 1;
    return 1;
}

void summonEnd(Fight& fight, DurationSpell& r) {
    // Only a summon that was shown on its way is called off: a refused start
    // showed nothing, and its effect id 0 may be another summon's.
    if (r.summoned || r.summonType.empty())
        return;
    World& w = fight.world;
    std::vector<std::uint8_t> b{opFxSummonCancel};
    qor::appendU16(b, r.summonId);
    w.queueMessage(std::move(b), 1, 0);
    w.playSoundAt(soundSummonAbort, 0, 0, r.spotX, r.spotY);
}

int charmBegin(Fight& fight, DurationSpell& r) {
    World& w = fight.world;
    if (r.fromGlyph) {
        // A glyph's Charm only confuses.
        if (ServerObject* target = w.objectById(r.targetId)) {
            const std::int32_t frames = qor::floatToInt32(w.gameNumber("ConfuseEnchantDuration"));
            w.enchant(*target, enchant::CONFUSED, static_cast<std::uint16_t>(std::clamp(frames, 0, 0xFFFF)),
                      static_cast<std::uint8_t>(std::clamp(r.level, 0, 255)));
        }
        return 1;
    }
    ServerObject* caster = w.objectById(r.casterId);
    if (!caster)
        return 1;
    const RayPoint point{r.targetX, r.targetY};
    ServerObject* creature = w.spellTarget(finite(point.x, point.y) ? &point : nullptr, caster,
                                           spellFlags(fight, spellCharm), 0, caster, charmRange);
    r.targetId = creature ? creature->id : 0;
    if (!creature) {
        tell(w, *caster, "Summon.c:CharmNoCreatureCloseEnough", 35);
        return charmFails(w, r, caster);
    }
    if (!(creature->classes & MONSTER) || inOwnerChain(w, *creature, *caster))
        return charmFails(w, r, caster);
    if (creature->monsterData && creature->monsterData->neverControlled) {
        tell(w, *caster, "Summon.c:CreatureNotCharmable", 29);
        return charmFails(w, r, caster);
    }
    if (caster->playerData) {
        const int index = summonIndexOf(atomName(creature->typeAtom));
        if (index == 0) {
            tell(w, *caster, "Summon.c:CreatureNotCharmable", 29);
            return charmFails(w, r, caster);
        }
        if (!knowsGuide(*caster, index)) {
            tell(w, *caster, "Summon.c:NeedGuideToCharm", 25);
            return charmFails(w, r, caster);
        }
    }
    const int size = sizeClassOf(*creature);
    const char* rule = size == 1 ? "CharmSmallDuration" : (size == 2 ? "CharmMediumDuration" : "CharmLargeDuration");
    const std::int32_t time =
        qor::floatToInt32(w.gameNumber(rule, static_cast<std::uint64_t>(std::max(r.level - 1, 0))));
    r.endFrame = fight.frame + static_cast<std::uint32_t>(time);
    w.enchant(*creature, enchant::CHARMING, static_cast<std::uint16_t>(std::clamp(time + 1, 0, 0xFFFF)), 5);
    durationFx(w, r, true, creature->id);
    return 0;
}

int charmFrame(Fight& fight, DurationSpell& r) {
    World& w = fight.world;
    ServerObject* caster = w.objectById(r.casterId);
    ServerObject* creature = w.objectById(r.targetId);
    if (gone(creature)) {
        if (caster)
            w.playSound(soundCharmFailure, *caster);
        return 1;
    }
    const auto fail = [&](std::string_view key, std::uint8_t number) {
        if (caster) {
            tell(w, *caster, key, number);
            w.playSound(soundCharmFailure, *caster);
        }
        return 1;
    };
    if (caster && edgeDistance(*caster, *creature) > charmRange)
        return fail("Summon.c:CharmBrokenDistance", 28);
    if (creature->monsterData && creature->monsterData->neverControlled)
        return fail("Summon.c:CreatureControlImpossible", 34);
    if (r.endFrame != fight.frame + 1)
        return 0;
    if (creature->subclasses & monster_subclass::BOMBER)
        return fail("Summon.c:CreatureControlImpossible", 34);
    if (!caster)
        return 1;
    if (caster->playerData && !mayControl(fight, *caster, summonIndexOf(atomName(creature->typeAtom))))
        return fail("Summon.c:CreatureControlFailed", 30);
    w.endEnchantment(*creature, enchant::CHARMING);
    if (w.owningPlayer(creature) == caster)
        return fail("Summon.c:CreatureAlreadyOwned", 29);

    // The old master lets go; the caster takes over.
    if (ServerObject* old = w.objectById(creature->ownerId); old && old->playerData)
        w.releaseCreature(*old, *creature);
    w.changeOwner(caster, *creature);
    if (creature->team != 0)
        w.seams->team->leaveTeam(w, *creature);
    if (creature->monsterData)
        creature->monsterData->status |= monster_status::SUMMONED;
    const bool quest = (w.flags & world_flag::Quest) != 0;
    if (quest) {
        if (creature->monsterData && creature->monsterData->monsterRecord)
            creature->maxHealth =
                static_cast<std::uint16_t>(std::clamp(creature->monsterData->monsterRecord->health, 0, 0xFFFF));
        creature->health = std::min(creature->health, creature->maxHealth);
        creature->resendMask = -1;
    }
    if (caster->playerData) {
        orderCreatures(fight, *caster, creature, caster->playerData->creatureCommand);
        creature->subclasses |= monster_subclass::MONITOR | monster_subclass::MIGRATE;
        w.acquireCreature(*caster, *creature);
        if (quest)
            w.unlinkFromGenerator(*creature);
    } else {
        orderCreatures(fight, *caster, creature, orderEscort);
    }
    if (const qor::things::ThingDb* things = thingsOf(fight))
        w.playSoundNamed(spellSound(*things, spellCharm, 1), *caster);
    return 1;
}

void charmEnd(Fight& fight, DurationSpell& r) {
    World& w = fight.world;
    ServerObject* creature = w.objectById(r.targetId);
    if (gone(creature))
        return;
    w.endEnchantment(*creature, enchantHeld);
    w.endEnchantment(*creature, enchant::CHARMING);
}

} // namespace Spells

namespace {

// The mana a player pays for each summoning spell, by summon index 1 to 40.
constexpr std::array<std::uint8_t, 40> summonCosts{15, 60, 60, 60, 30, 30, 30, 15, 60, 60, 15, 30, 30, 30,
                                                   85, 85, 30, 60, 85, 60, 30, 30, 60, 30, 15, 30, 85, 30,
                                                   30, 15, 60, 30, 30, 30, 30, 60, 60, 60, 60, 60};
constexpr int bomberIndex = 5;

} // namespace

std::uint32_t SpellRules::summonManaCost(World&, std::uint32_t spell) {
    if (!isSummonSpell(spell))
        return 0;
    return summonCosts[spell - 75];
}

bool SpellRules::mayControlBomber(World& world, const ServerObject& player) {
    return !world.thingDb || world.mayControlMore(*world.thingDb, player, bomberIndex);
}

} // namespace qor::server

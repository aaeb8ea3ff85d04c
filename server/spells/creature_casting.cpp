// Creature spellcasting: the five decisions, the cast plan, the cast step
// on the creature's casting frame and the release of the spell.

#include "server/spells/creature_casting.h"
#include "server/spells/spell_rules.h"
#include "server/world/directions.h"

#include "server/combat/enchantments.h"
#include "server/creatures/ai_action_support.h"
#include "server/creatures/sensing.h"
#include "server/spells/spell_cast.h"
#include "server/spells/spell_operations.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

namespace qor::server {

using namespace ai;
using namespace ai_support;
using namespace object_flag;

namespace {

constexpr std::uint32_t flagDurationCast = 0x2;
constexpr std::uint32_t flagInMissile = 0x4;
constexpr std::uint32_t flagCreatureChoice = 0x10;
constexpr std::uint32_t lastSpell = 136;
constexpr int spellInitVoice = 14;

const qor::things::ThingDb* thingsOf(const Fight& fight) {
    return fight.things ? fight.things : fight.world.thingDb;
}

std::uint32_t spellFlagsOf(const qor::things::ThingDb* things, int spell) {
    if (!things || spell <= 0 || static_cast<std::uint32_t>(spell) > lastSpell)
        return 0;
    const qor::things::SpellRecord* record = things->spell(static_cast<std::uint32_t>(spell));
    return record ? record->flags : 0;
}

bool isCastAction(std::int32_t kind) {
    return kind == ACTION_CAST_SPELL_ON_OBJECT || kind == ACTION_CAST_SPELL_ON_LOCATION ||
           kind == ACTION_CAST_DURATION_SPELL;
}

std::size_t categoryIndex(std::uint32_t bit) {
    return static_cast<std::size_t>(bit - spell_category::Reaction);
}

// The conditions every decision shares before its own.
bool mayDecide(const Fight& fight, const ServerObject& c, std::uint32_t bit) {
    if (!(c.flags & ENABLED) || !c.monsterData)
        return false;
    const MonsterData& m = *c.monsterData;
    if (!(m.status & monster_status::CAN_CAST_SPELLS))
        return false;
    if (fight.frame < m.nextCastFrames[categoryIndex(bit)])
        return false;
    return !isCastAction(m.stack[static_cast<std::size_t>(m.top)].kind);
}

// A spell of the list, pushed as a plan; the category's delay starts anew.
bool castOneOf(Fight& fight, ServerObject& c, std::uint32_t bit, const CategorySpells& list, ServerObject& target) {
    const auto n = static_cast<int>(list.count);
    int spell = list.ids[static_cast<std::size_t>(randomInt(fight, 0, n - 1))];
    if (bit == spell_category::Offensive)
        while (isSummonSpell(static_cast<std::uint32_t>(spell)))
            spell = list.ids[static_cast<std::size_t>(randomInt(fight, 0, n - 1))];
    fight.world.seams->spell->aiCastPlan(fight, c, spell, target);
    MonsterData& m = *c.monsterData;
    const SpellDelay delay = m.spellDelays[categoryIndex(bit)];
    m.nextCastFrames[categoryIndex(bit)] =
        fight.frame + static_cast<std::uint32_t>(randomInt(fight, delay.min, delay.max));
    return true;
}

// Whether the creature is under one of the enchantments the list's spells give.
bool underAnyOf(const ServerObject& c, const CategorySpells& list) {
    for (std::size_t i = 0; i < list.count; ++i)
        for (std::uint32_t e = 0; e < 32; ++e)
            if (enchantmentSpell(e) == list.ids[i]) {
                if ((c.enchantments >> e) & 1u)
                    return true;
                break;
            }
    return false;
}

// Whether a magic missile flies at the creature within half the inversion range.
bool spellFliesAt(World& w, const ServerObject& c) {
    const float r = 0.5f * w.gameNumber("InversionRange");
    if (!(r >= 0))
        return false;
    const float limit = r * r;
    bool found = false;
    // A little wider than the reach, so that a missile exactly at it is met.
    const float e = r + 1.0f;
    w.objectGrid.query(GridBox{c.x - e, c.y - e, c.x + e, c.y + e}, ObjectGrid::CellList::Centre, [&](ServerObject& m) {
        if ((m.classes & object_class::MISSILE) && (m.subclasses & missile_subclass::MAGIC) &&
            m.homingTargetId == c.id && distanceSquared(m.x, m.y, c.x, c.y) <= limit)
            found = true;
        return !found;
    });
    return found;
}

} // namespace

CategorySpells spellsOfCategory(const ServerObject& creature, std::uint32_t categoryBit,
                                const qor::things::ThingDb* things) {
    CategorySpells out;
    if (!things || !creature.monsterData || categoryBit > 31)
        return out;
    const auto& words = creature.monsterData->spellFlags;
    for (std::uint32_t id = 1; id <= lastSpell; ++id) {
        if (!((words[id] >> categoryBit) & 1u))
            continue;
        const qor::things::SpellRecord* record = things->spell(id);
        if (record && (record->flags & flagCreatureChoice))
            out.ids[out.count++] = static_cast<std::uint8_t>(id);
    }
    return out;
}

bool aiCastReaction(Fight& fight, ServerObject& c) {
    constexpr std::uint32_t bit = spell_category::Reaction;
    if (!mayDecide(fight, c, bit) || !spellFliesAt(fight.world, c))
        return false;
    const CategorySpells list = spellsOfCategory(c, bit, thingsOf(fight));
    return !list.empty() && castOneOf(fight, c, bit, list, c);
}

bool aiCastProtection(Fight& fight, ServerObject& c) {
    constexpr std::uint32_t bit = spell_category::Protection;
    if (!mayDecide(fight, c, bit))
        return false;
    const CategorySpells list = spellsOfCategory(c, bit, thingsOf(fight));
    return !list.empty() && !underAnyOf(c, list) && castOneOf(fight, c, bit, list, c);
}

bool aiCastDisabling(Fight& fight, ServerObject& c, ServerObject& enemy) {
    constexpr std::uint32_t bit = spell_category::Disabling;
    if (!mayDecide(fight, c, bit))
        return false;
    const CategorySpells list = spellsOfCategory(c, bit, thingsOf(fight));
    return !list.empty() && castOneOf(fight, c, bit, list, enemy);
}

bool aiCastOffensive(Fight& fight, ServerObject& c, ServerObject& enemy) {
    constexpr std::uint32_t bit = spell_category::Offensive;
    if (!mayDecide(fight, c, bit))
        return false;
    const CategorySpells list = spellsOfCategory(c, bit, thingsOf(fight));
    bool anyOther = false;
    for (std::size_t i = 0; i < list.count && !anyOther; ++i)
        anyOther = !isSummonSpell(list.ids[i]);
    return anyOther && castOneOf(fight, c, bit, list, enemy);
}

bool aiCastEscape(Fight& fight, ServerObject& c) {
    constexpr std::uint32_t bit = spell_category::Escape;
    if (!mayDecide(fight, c, bit))
        return false;
    const CategorySpells list = spellsOfCategory(c, bit, thingsOf(fight));
    return !list.empty() && !underAnyOf(c, list) && castOneOf(fight, c, bit, list, c);
}

bool aiCastPlan(Fight& fight, ServerObject& c, int spell, ServerObject& target) {
    if (!c.monsterData || !push(fight, c, DEPENDENCY_UNINTERRUPTABLE))
        return false;
    const std::uint32_t flags = spellFlagsOf(thingsOf(fight), spell);
    if (flags & flagDurationCast)
        pushWord(fight, c, DEPENDENCY_TIME, fight.frame + static_cast<std::uint32_t>(randomInt(fight, 15, 60)));
    AiStackEntry* cast =
        push(fight, c, (flags & flagDurationCast) ? ACTION_CAST_DURATION_SPELL : ACTION_CAST_SPELL_ON_OBJECT);
    if (!cast)
        return false;
    cast->setWordA(static_cast<std::uint32_t>(spell));
    cast->setWordB(target.id);
    if (&target == &c)
        return true;
    const MonsterData& m = *c.monsterData;
    // A fleeing creature casts where it stands.
    for (std::int32_t i = 0; i < m.top; ++i)
        if (m.stack[static_cast<std::size_t>(i)].kind == ACTION_FLEE)
            return true;
    if (!(flags & flagInMissile)) {
        pushWord(fight, c, ACTION_FACE_OBJECT, target.id);
        pushWord(fight, c, DEPENDENCY_BLOCKED_LINE_OF_FIRE, target.id);
    }
    const float range = m.monsterRecord ? m.monsterRecord->missileAttackRange : 0.0f;
    pushFloat(fight, c, DEPENDENCY_OBJECT_FARTHER_THAN, range, target.id);
    push(fight, c, DEPENDENCY_OR);
    pushPoint(fight, c, ACTION_MOVE_TO, target.x, target.y, target.id);
    return true;
}

void aiCastSpell(Fight& fight, ServerObject& c, bool atLocation) {
    World& w = fight.world;
    if (!c.monsterData)
        return;
    MonsterData& m = *c.monsterData;
    if (m.animTick != 0 || !m.monsterRecord)
        return;
    const AiStackEntry e = topEntry(m);
    if (m.animFrame == m.monsterRecord->missileAttackFrame) {
        ServerObject* target = nullptr;
        float x = 0, y = 0;
        if (atLocation) {
            x = floatAt(e.b, 0);
            y = floatAt(e.b, 4);
        } else {
            target = e.wordB() != 0 ? w.objectById(e.wordB()) : nullptr;
            if (!target)
                return;
            // The aim leads a moving target by a few frames and scatters,
            // both the more the less accurate the creature.
            const float miss = 1.0f - m.aimAccuracy;
            const float lag = randomFloat(fight.rng, miss, miss + 1.0f);
            const float scatter = 0.8f * miss + 0.2f;
            x = target->x - target->vx * lag * 6.0f;
            y = target->y - target->vy * lag * 6.0f;
            x += scatter * randomFloat(fight.rng, -60.0f, 60.0f);
            y += scatter * randomFloat(fight.rng, -60.0f, 60.0f);
        }
        if (hasEnchantment(c, enchant::ANTI_MAGIC))
            return;
        w.seams->spell->aiReleaseSpell(fight, c, static_cast<int>(e.wordA()), target, x, y);
    } else if (m.animFrame == 1) {
        w.seams->sound->playCreatureSound(w, c, spellInitVoice);
    }
}

void aiReleaseSpell(Fight& fight, ServerObject& c, int spell, ServerObject* target, float x, float y) {
    if (!thingsOf(fight) || spell <= 0 || static_cast<std::uint32_t>(spell) > lastSpell)
        return;
    if (c.monsterData && std::isfinite(x - c.x) && std::isfinite(y - c.y))
        c.monsterData->wantedDirection = directionOf(x - c.x, y - c.y);
    // The unit's own cast: a hostile spell costs the creature its
    // invisibility, invulnerability and oval shields; a spell that travels
    // in a missile goes off at another target; else it is cast at the
    // creature's own level.
    Spells::castByUnit(fight, static_cast<std::uint32_t>(spell), c, target, x, y);
}

bool SpellRules::aiCastPlan(Fight& fight, ServerObject& creature, int spell, ServerObject& target) {
    return qor::server::aiCastPlan(fight, creature, spell, target);
}
bool SpellRules::aiCastReaction(Fight& fight, ServerObject& creature) {
    return qor::server::aiCastReaction(fight, creature);
}
bool SpellRules::aiCastProtection(Fight& fight, ServerObject& creature) {
    return qor::server::aiCastProtection(fight, creature);
}
bool SpellRules::aiCastDisabling(Fight& fight, ServerObject& creature, ServerObject& enemy) {
    return qor::server::aiCastDisabling(fight, creature, enemy);
}
bool SpellRules::aiCastOffensive(Fight& fight, ServerObject& creature, ServerObject& enemy) {
    return qor::server::aiCastOffensive(fight, creature, enemy);
}
bool SpellRules::aiCastEscape(Fight& fight, ServerObject& creature) {
    return qor::server::aiCastEscape(fight, creature);
}
void SpellRules::aiCastSpell(Fight& fight, ServerObject& creature, bool atLocation) {
    qor::server::aiCastSpell(fight, creature, atLocation);
}
void SpellRules::aiReleaseSpell(Fight& fight, ServerObject& creature, int spell, ServerObject* target, float x,
                                float y) {
    qor::server::aiReleaseSpell(fight, creature, spell, target, x, y);
}

} // namespace qor::server

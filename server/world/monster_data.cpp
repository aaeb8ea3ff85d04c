#include "server/world/monster_data.h"

#include "server/world/server_object.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "qor/core/ascii_case.h"
#include "qor/map/ai_action_table.h"
#include "qor/tables/monster_db.h"
#include "qor/tables/sound_set_db.h"
#include "qor/things/draw_data.h"
#include "qor/things/spells.h"
#include "qor/things/thing_type.h"

#include <cstring>
#include <exception>
#include <optional>

namespace qor::server {

using namespace object_flag;
using namespace object_class;
using namespace monster_status;
using namespace ai;

std::uint32_t AiStackEntry::wordA() const {
    std::uint32_t v;
    std::memcpy(&v, a.data(), 4);
    return v;
}
std::uint32_t AiStackEntry::wordB() const {
    std::uint32_t v;
    std::memcpy(&v, b.data(), 4);
    return v;
}
void AiStackEntry::setWordA(std::uint32_t v) {
    std::memcpy(a.data(), &v, 4);
}
void AiStackEntry::setWordB(std::uint32_t v) {
    std::memcpy(b.data(), &v, 4);
}
void AiStackEntry::setPointA(float x, float y) {
    std::memcpy(a.data(), &x, 4);
    std::memcpy(a.data() + 4, &y, 4);
}
void AiStackEntry::setPointB(float x, float y) {
    std::memcpy(b.data(), &x, 4);
    std::memcpy(b.data() + 4, &y, 4);
}

namespace {

// The animation state each action shows (12 or 13 marked -1: walk or run).
constexpr std::int8_t actionAnim[39] = {
    8, 8, 8, 8, 8,  8, 8, -1, -1, 12, -1, 8,  8, -1, 8,  8,  1,  3,  7, 7,
    7, 5, 6, 5, 13, 8, 8, 8,  8,  -1, 9,  10, 8, 14, 15, 14, -1, -1, 8,
};

void resetActionState(Fight& fight, MonsterData& m) {
    m.animFrame = m.animTick = m.animDone = 0;
    m.localCount = m.localIndex = 0;
    m.routeLength = m.routeIndex = 0;
    m.actionStartFrame = m.progressFrame = fight.frame;
    m.stackChanged = 1;
}

void clearRunning(MonsterData& m) {
    if (!(m.status & ALWAYS_RUN))
        m.status &= ~RUNNING;
}

// Ends the top action as a pop of a started action does.
void endAction(Fight& fight, ServerObject& creature, AiStackEntry& entry) {
    MonsterData& m = *creature.monsterData;
    switch (entry.kind) {
        case ACTION_ESCORT:
        case ACTION_RETREAT_TO_MASTER:
        case ACTION_FLEE:
        case ACTION_MOVE_TO_HOME:
            clearRunning(m);
            break;
        case ACTION_FIGHT:
            m.status &= ~ALERT;
            clearRunning(m);
            break;
        case ACTION_CAST_DURATION_SPELL:
            // Every lasting spell of this caster with this spell (any summon
            // counting for any summon) stops.
            fight.world.seams->lasting->stopLastingSpells(fight, creature, entry.wordA());
            break;
        case ACTION_DYING:
            if (isZombie(creature) && (m.status & ON_FIRE))
                fight.world.seams->creature->burnAway(fight, creature);
            break;
        default:
            break;
    }
}

std::int32_t entryKind(const MonsterData& m, std::int32_t i) {
    return m.stack[static_cast<std::size_t>(i)].kind;
}

} // namespace

bool isZombie(const ServerObject& object) {
    return atomIs(object.typeAtom, "Zombie") || atomIs(object.typeAtom, "VileZombie");
}

AiStackEntry* aiPushAction(Fight& fight, ServerObject& creature, std::int32_t kind) {
    if (!(creature.classes & MONSTER) || !creature.monsterData)
        return nullptr;
    MonsterData& m = *creature.monsterData;
    // 24 entries fit (indexes 0 to 23): a full stack refuses the 25th.
    if (m.top >= static_cast<std::int32_t>(aiStackSize) - 1)
        return nullptr;
    if (m.stack[0].kind == ACTION_DEAD && kind != ACTION_DYING)
        return nullptr;
    std::int32_t at;
    if (m.top == 0 && m.stack[0].kind == ACTION_IDLE) {
        at = 0;
    } else {
        AiStackEntry& topEntry = m.stack[static_cast<std::size_t>(m.top)];
        if (topEntry.kind >= 1 && topEntry.kind <= 39 && topEntry.started) {
            switch (topEntry.kind) {
                case ACTION_ESCORT:
                case ACTION_MOVE_TO_HOME:
                    clearRunning(m);
                    break;
                case ACTION_ROAM:
                    topEntry.setWordA(0);
                    break;
                case ACTION_CAST_DURATION_SPELL:
                    fight.world.seams->lasting->endLastingOf(fight, creature, topEntry.wordA());
                    aiPopAction(fight, creature);
                    break;
                case ACTION_WAIT:
                case ACTION_WAIT_RELATIVE:
                case ACTION_MELEE_ATTACK:
                case ACTION_MISSILE_ATTACK:
                case ACTION_BLOCK_ATTACK:
                case ACTION_BLOCK_FINISH:
                case ACTION_WEAPON_BLOCK:
                case ACTION_FACE_LOCATION:
                case ACTION_FACE_OBJECT:
                case ACTION_FACE_ANGLE:
                case ACTION_SET_ANGLE:
                    aiPopAction(fight, creature);
                    break;
                default:
                    break;
            }
        }
        // Above the top, also when the suspend step left idle alone.
        at = m.top + 1;
    }
    m.top = at;
    AiStackEntry& entry = m.stack[static_cast<std::size_t>(at)];
    entry = AiStackEntry{};
    entry.kind = kind;
    resetActionState(fight, m);
    return &entry;
}

void aiPopAction(Fight& fight, ServerObject& creature) {
    if (!creature.monsterData)
        return;
    MonsterData& m = *creature.monsterData;
    AiStackEntry& topEntry = m.stack[static_cast<std::size_t>(m.top)];
    if (topEntry.kind < DEPENDENCY_FIRST && topEntry.started)
        endAction(fight, creature, topEntry);
    std::int32_t top = m.top - 1;
    while (top >= 0 && entryKind(m, top) >= DEPENDENCY_FIRST)
        --top;
    if (top < 0) {
        m.top = 0;
        m.stack[0] = AiStackEntry{};
        m.stack[0].kind = ACTION_IDLE;
    } else {
        m.top = top;
    }
    resetActionState(fight, m);
}

void aiClearActions(Fight& fight, ServerObject& creature) {
    if (!creature.monsterData)
        return;
    MonsterData& m = *creature.monsterData;
    while (!(m.top == 0 && m.stack[0].kind == ACTION_IDLE)) {
        if (m.top == 0) {
            // A lone non-idle bottom entry: popping it leaves idle alone.
            aiPopAction(fight, creature);
            break;
        }
        aiPopAction(fight, creature);
    }
}

bool aiHasAction(const ServerObject& creature, std::int32_t kind) {
    if (!creature.monsterData)
        return false;
    const MonsterData& m = *creature.monsterData;
    for (std::int32_t i = 0; i <= m.top; ++i)
        if (entryKind(m, i) == kind)
            return true;
    return false;
}

std::uint8_t aiActionKind(const ServerObject& creature) {
    std::uint8_t anim = 8;
    const MonsterData* m = creature.monsterData.get();
    if (m) {
        const std::int32_t kind = entryKind(*m, m->top);
        if (kind >= 0 && kind <= ACTION_INVALID) {
            const std::int8_t a = actionAnim[kind];
            anim = a >= 0 ? static_cast<std::uint8_t>(a) : ((m->status & RUNNING) ? 13 : 12);
        }
    }
    if (anim == 8 && atomIs(creature.typeAtom, "Mimic"))
        return (m && (m->status & MORPHED)) ? 0 : 8;
    if (anim == 8 && atomIs(creature.typeAtom, "CarnivorousPlant") && (!m || m->enemy == 0))
        return 14;
    if (anim == 9 && isZombie(creature) && m && (m->status & ON_FIRE))
        return 15;
    return anim;
}

std::string_view aiActionName(std::int32_t id) {
    if (id < 0 || id >= static_cast<std::int32_t>(qor::map::xfer::aiActionCount) || id == 39)
        return "ACTION_INVALID";
    return qor::map::xfer::aiActionTable[static_cast<std::size_t>(id)].name;
}

std::int32_t aiActionByName(std::string_view text) {
    for (std::int32_t id = 0; id <= ACTION_INVALID; ++id)
        if (qor::equalsIgnoringCase(qor::map::xfer::aiActionTable[static_cast<std::size_t>(id)].name, text))
            return id;
    return ACTION_INVALID;
}

void applyTypeSpellSet(ServerObject& object, std::uint32_t gameFlags) {
    if (!object.monsterData)
        return;
    MonsterData& m = *object.monsterData;
    m.fromTable[from_table::SpellSet] = 1;
    constexpr std::uint32_t A = 1u << 31, B = 1u << 30, C = 1u << 29, D = 1u << 28, E = 1u << 27;
    struct Entry {
        std::string_view spell;
        std::uint32_t category;
    };
    auto give = [&](std::uint32_t level, std::initializer_list<Entry> spells) {
        m.spellLevel = level;
        for (const Entry& e : spells)
            if (auto id = qor::things::spellId(e.spell))
                m.spellFlags[*id] = e.category;
    };
    const std::string_view type = atomName(object.typeAtom);
    if (type == "Wizard" || type == "WizardWhite") {
        give(3, {{"SPELL_COUNTERSPELL", E},
                 {"SPELL_INVERSION", E},
                 {"SPELL_INVISIBILITY", D},
                 {"SPELL_SLOW", C},
                 {"SPELL_FIREBALL", B},
                 {"SPELL_MAGIC_MISSILE", B},
                 {"SPELL_CHAIN_LIGHTNING", B},
                 {"SPELL_LIGHTNING", B},
                 {"SPELL_BLINK", A}});
    } else if (type == "WizardGreen") {
        give(3, {{"SPELL_INVERSION", E},
                 {"SPELL_CONFUSE", C},
                 {"SPELL_PIXIE_SWARM", B},
                 {"SPELL_POISON", B},
                 {"SPELL_MAGIC_MISSILE", B},
                 {"SPELL_BLINK", A}});
    } else if (type == "Lich") {
        give(3, {{"SPELL_COUNTERSPELL", E},
                 {"SPELL_SHOCK", D},
                 {"SPELL_SLOW", C},
                 {"SPELL_FUMBLE", C},
                 {"SPELL_INVERSION", E},
                 {"SPELL_INVISIBILITY", A},
                 {"SPELL_FIREBALL", B},
                 {"SPELL_CHAIN_LIGHTNING", B},
                 {"SPELL_LIGHTNING", B}});
    } else if (type == "LichLord") {
        give(3, {{"SPELL_COUNTERSPELL", E},
                 {"SPELL_SHOCK", D},
                 {"SPELL_FORCE_OF_NATURE", B},
                 {"SPELL_INVERSION", E},
                 {"SPELL_INVISIBILITY", A}});
        m.spellDelays[3] = {90, 150};
    } else if (type == "Demon") {
        give(3, {{"SPELL_COUNTERSPELL", E},
                 {"SPELL_STUN", C},
                 {"SPELL_FIREBALL", B},
                 {"SPELL_CLEANSING_FLAME", B},
                 {"SPELL_INVISIBILITY", A}});
    } else if (type == "Beholder") {
        give(3, {{"SPELL_LIGHTNING", B}});
        if (!(gameFlags & world_flag::Quest))
            give(3, {{"SPELL_BLINK", A}});
    } else if (type == "WillOWisp") {
        give(3, {{"SPELL_CHAIN_LIGHTNING", B}});
    } else if (type == "UrchinShaman") {
        give(2, {{"SPELL_INVERSION", E},
                 {"SPELL_CONFUSE", C},
                 {"SPELL_PIXIE_SWARM", B},
                 {"SPELL_METEOR", B},
                 {"SPELL_PUSH", A}});
        m.spellDelays[2] = {90, 150};
        m.spellDelays[3] = {0, 90};
        m.spellDelays[4] = {30, 90};
    }
}

void setUpMonsterData(ServerObject& object, const qor::things::MonsterRecord* record, std::uint32_t gameFlags,
                      const qor::things::DrawRecord* draw) {
    MonsterData& m = object.monsterData.make();
    m.monsterRecord = record;
    if (draw) {
        // A draw record that does not decode leaves the creature without
        // animation timings; set-up never fails for it.
        std::optional<qor::things::DrawData> data;
        try {
            data.emplace(*draw);
        } catch (const std::exception&) {
        }
        if (data && data->kind == qor::things::DrawKind::MonsterStates) {
            for (std::size_t i = 0; i < m.animations.size(); ++i) {
                const auto& state = data->monsterStates[i];
                if (!state)
                    continue;
                const auto& anim = state->animation;
                const bool loops = anim.kind == qor::things::AnimationKind::Loop ||
                                   anim.kind == qor::things::AnimationKind::LoopAndFade;
                m.animations[i] = {static_cast<std::uint8_t>(anim.facings[0].size()), anim.frameDelay,
                                   static_cast<std::uint8_t>(loops ? 1 : 0)};
            }
            m.hasAnimations = 1;
        }
    }
    if (record) {
        object.health = object.maxHealth = static_cast<std::uint16_t>(record->health);
        object.baseSpeed = object.speed = static_cast<float>(record->speed) / 32.0f;
        m.retreatLevel = record->retreatRatio;
        m.resumeLevel = record->resumeRatio;
        m.fleeRange = record->fleeRange;
        m.status = record->status;
    }
    applyTypeSpellSet(object, gameFlags);
    if (object.subclasses & monster_subclass::FEMALE_NPC)
        for (auto& c : m.colours)
            c = {210, 174, 121};
}

void refreshMonsterData(ServerObject& object, std::uint32_t gameFlags) {
    if (!object.monsterData || !object.monsterData->monsterRecord)
        return;
    MonsterData& m = *object.monsterData;
    const qor::things::MonsterRecord& r = *m.monsterRecord;
    if (!m.fromTable[from_table::Health])
        object.health = object.maxHealth = static_cast<std::uint16_t>(r.health);
    if (m.fromTable[from_table::Status] == 1) {
        m.status = r.status;
    } else {
        constexpr std::uint32_t kept =
            HOLD_YOUR_GROUND | CAN_SEE_FRIENDS | CAN_HEAL_SELF | CAN_HEAL_OTHERS | ALWAYS_RUN | NEVER_RUN;
        constexpr std::uint32_t all = (1u << 22) - 1;
        m.status = (m.status & (kept | ~all)) | (r.status & all & ~kept);
    }
    if (!(m.status & CAN_CAST_SPELLS))
        m.status &= ~(CAN_HEAL_SELF | CAN_HEAL_OTHERS);
    if (m.fromTable[from_table::Retreat] == 1)
        m.retreatLevel = r.retreatRatio;
    if (m.fromTable[from_table::Resume] == 1)
        m.resumeLevel = r.resumeRatio;
    if (m.fromTable[from_table::SpellSet] == 1)
        applyTypeSpellSet(object, gameFlags);
}

void aiSetUp(Fight& fight, ServerObject& c) {
    if (!c.monsterData)
        return;
    MonsterData& m = *c.monsterData;
    m.setUpDone = 1;
    bool fixedStart = false;
    if (!(c.flags & (DEAD | DESTROYED)) && c.typeId != 0) {
        const std::string_view type = atomName(c.typeAtom);
        if (type == "CarnivorousPlant") {
            aiClearActions(fight, c);
            m.initialAction = ACTION_GUARD;
            const float reach = m.monsterRecord ? m.monsterRecord->meleeAttackRange : 0.0f;
            m.sightRange = reach + c.shapeRadius + 10.0f;
        } else if (type == "Rat") {
            aiClearActions(fight, c);
            aiPushAction(fight, c, ACTION_RANDOM_WALK);
            m.aggression = 0.16f;
            fixedStart = true;
        } else if (type == "FishBig" || type == "FishSmall") {
            aiClearActions(fight, c);
            if (AiStackEntry* e = aiPushAction(fight, c, ACTION_ROAM)) {
                e->setWordA(0);
                e->b[0] = 255;
            }
            m.aggression = 0.16f;
            fixedStart = true;
        } else if (type == "GreenFrog") {
            aiClearActions(fight, c);
            aiPushAction(fight, c, ACTION_IDLE);
            m.status |= ALERT;
            m.aggression = 0.16f;
            fixedStart = true;
        }
    }
    if (!fixedStart) {
        switch (m.initialAction) {
            case ACTION_ESCORT:
                if (AiStackEntry* e = aiPushAction(fight, c, ACTION_ESCORT))
                    e->setPointA(c.x, c.y);
                break;
            case ACTION_GUARD:
                if (AiStackEntry* e = aiPushAction(fight, c, ACTION_GUARD)) {
                    e->setPointA(c.x, c.y);
                    e->setWordB(c.facing);
                }
                break;
            case ACTION_ROAM:
                if (m.aggression > 0.66f) {
                    aiPushAction(fight, c, ACTION_HUNT);
                } else if (AiStackEntry* e = aiPushAction(fight, c, ACTION_ROAM)) {
                    e->setWordA(0);
                    e->b[0] = m.roamFlags;
                }
                break;
            case ACTION_FIGHT:
                if (AiStackEntry* e = aiPushAction(fight, c, ACTION_FIGHT)) {
                    e->setPointA(c.x, c.y);
                    e->setWordB(fight.frame);
                }
                break;
            case ACTION_INVALID:
                break;
            default:
                aiPushAction(fight, c, ACTION_IDLE);
                break;
        }
    }
    m.homeX = c.x;
    m.homeY = c.y;
    m.homeFacing = c.facing;
    m.initialAction = ACTION_INVALID;
    if (c.health == c.maxHealth)
        c.health = static_cast<std::uint16_t>(static_cast<float>(c.health) * m.startHealth);
    for (auto& h : m.healthHistory)
        h = (static_cast<std::uint32_t>(c.health) << 16) | c.health;
    if (!(c.subclasses & (monster_subclass::NPC | monster_subclass::FEMALE_NPC)))
        c.speed *= randomFloat(fight.rng, 0.95f, 1.05f);
    else
        c.speed = 1.7f + 0.5f * m.npcSpeedLevel;
    if (m.status & CAN_CAST_SPELLS)
        m.fleeRange = 100.0f;
    if (m.status & HOLD_YOUR_GROUND)
        m.fleeRange = 0.0f;
    if (m.status & ALWAYS_RUN)
        m.status |= RUNNING;
}

void World::setSoundSet(ServerObject& object, std::string_view name) const {
    if (!object.monsterData)
        return;
    if (!soundSets) {
        object.monsterData->soundSetName = std::string(name);
        return;
    }
    const qor::things::SoundSet* set = soundSets->find(name);
    object.monsterData->soundSetName = set ? set->name : std::string();
}

} // namespace qor::server

#pragma once

// A creature's AI record and its action stack.

#include "server/world/object_records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
struct MonsterRecord;
struct DrawRecord;
struct ThingType;
} // namespace qor::things

namespace qor::server {

class ServerObject;
struct Fight;

// Status bits of a creature.
namespace monster_status {
enum : std::uint32_t {
    DESTROY_WHEN_DEAD = 1u << 0,
    CHECK = 1u << 1,
    CAN_BLOCK = 1u << 2,
    CAN_DODGE = 1u << 3,
    CAN_CAST_SPELLS = 1u << 5,
    HOLD_YOUR_GROUND = 1u << 6,
    SUMMONED = 1u << 7,
    ALERT = 1u << 8,
    INJURED = 1u << 9,
    CAN_SEE_FRIENDS = 1u << 10,
    CAN_HEAL_SELF = 1u << 11,
    CAN_HEAL_OTHERS = 1u << 12,
    CAN_RUN = 1u << 13,
    RUNNING = 1u << 14,
    ALWAYS_RUN = 1u << 15,
    NEVER_RUN = 1u << 16,
    BOT = 1u << 17,
    MORPHED = 1u << 18,
    ON_FIRE = 1u << 19,
    STAY_DEAD = 1u << 20,
    FRUSTRATED = 1u << 21,
};
}

// Action and dependency ids of the stack.
namespace ai {
enum : std::int32_t {
    ACTION_IDLE = 0,
    ACTION_WAIT,
    ACTION_WAIT_RELATIVE,
    ACTION_ESCORT,
    ACTION_GUARD,
    ACTION_HUNT,
    ACTION_RETREAT,
    ACTION_MOVE_TO,
    ACTION_FAR_MOVE_TO,
    ACTION_DODGE,
    ACTION_ROAM,
    ACTION_PICKUP_OBJECT,
    ACTION_DROP_OBJECT,
    ACTION_FIND_OBJECT,
    ACTION_RETREAT_TO_MASTER,
    ACTION_FIGHT,
    ACTION_MELEE_ATTACK,
    ACTION_MISSILE_ATTACK,
    ACTION_CAST_SPELL_ON_OBJECT,
    ACTION_CAST_SPELL_ON_LOCATION,
    ACTION_CAST_DURATION_SPELL,
    ACTION_BLOCK_ATTACK,
    ACTION_BLOCK_FINISH,
    ACTION_WEAPON_BLOCK,
    ACTION_FLEE,
    ACTION_FACE_LOCATION,
    ACTION_FACE_OBJECT,
    ACTION_FACE_ANGLE,
    ACTION_SET_ANGLE,
    ACTION_RANDOM_WALK,
    ACTION_DYING,
    ACTION_DEAD,
    ACTION_REPORT,
    ACTION_MORPH_INTO_CHEST,
    ACTION_MORPH_BACK_TO_SELF,
    ACTION_GET_UP,
    ACTION_CONFUSED,
    ACTION_MOVE_TO_HOME,
    ACTION_INVALID,
    DEPENDENCY_FIRST = 40,
    // The dependencies, in id order.
    DEPENDENCY_OR = 40,
    DEPENDENCY_TIME,
    DEPENDENCY_ALIVE,
    DEPENDENCY_UNDER_ATTACK,
    DEPENDENCY_NOT_UNDER_ATTACK,
    DEPENDENCY_CAN_SEE,
    DEPENDENCY_CANNOT_SEE,
    DEPENDENCY_BLOCKED_LINE_OF_FIRE,
    DEPENDENCY_OBJECT_AT_VISIBLE_LOCATION,
    DEPENDENCY_OBJECT_FARTHER_THAN,
    DEPENDENCY_OBJECT_CLOSER_THAN,
    DEPENDENCY_LOCATION_FARTHER_THAN,
    DEPENDENCY_LOCATION_CLOSER_THAN,
    DEPENDENCY_VISIBLE_ENEMY,
    DEPENDENCY_VISIBLE_FRIEND,
    DEPENDENCY_VISIBLE_FOOD,
    DEPENDENCY_NO_VISIBLE_ENEMY,
    DEPENDENCY_NO_VISIBLE_FRIEND,
    DEPENDENCY_NO_VISIBLE_FOOD,
    DEPENDENCY_NO_INTERESTING_SOUND,
    DEPENDENCY_NO_NEW_ENEMY,
    DEPENDENCY_UNINTERRUPTABLE,
    DEPENDENCY_IS_ENCHANTED,
    DEPENDENCY_ENEMY_CLOSER_THAN,
    DEPENDENCY_NOT_HEALTHY,
    DEPENDENCY_WAIT_FOR_STAMINA,
    DEPENDENCY_ENEMY_FARTHER_THAN,
    DEPENDENCY_UNDER_CURSOR,
    DEPENDENCY_NOT_CORNERED,
    DEPENDENCY_LOCATION_IS_SAFE,
    DEPENDENCY_NOT_FRUSTRATED,
    DEPENDENCY_NOT_MOVED,
};
}

inline constexpr std::size_t aiStackSize = 24;

struct AiStackEntry {
    std::int32_t kind = ai::ACTION_IDLE;
    std::array<std::uint8_t, 8> a{};
    std::array<std::uint8_t, 8> b{};
    std::uint8_t started = 0;

    // The first four bytes of an argument as a word or float, the eight as a
    // point.
    std::uint32_t wordA() const;
    std::uint32_t wordB() const;
    void setWordA(std::uint32_t v);
    void setWordB(std::uint32_t v);
    void setPointA(float x, float y);
    void setPointB(float x, float y);
};

struct MonsterAnimation {
    std::uint8_t frames = 0, ticks = 0, loops = 0;
};

struct SpellDelay {
    std::uint16_t min = 0, max = 0;
};

// Object references of a restored AI state, kept as script ids until every
// object of the save exists.
struct PendingLinks {
    std::vector<std::uint32_t> seen;
    std::uint32_t enemy = 0, soundSource = 0, lostEnemy = 0, chosenFoe = 0;
    std::vector<std::uint32_t> second;
    std::array<std::array<std::uint32_t, 2>, 24> stack{};
};

// The bytes of MonsterData::fromTable: 1 takes the resume level, the retreat
// level, the whole status or the type's spell set from the monster table; the
// health byte keeps the map's health (0 takes the table's HEALTH).
namespace from_table {
inline constexpr std::size_t Resume = 0, Retreat = 1, Status = 2, Health = 3, SpellSet = 4;
// The record's four take-from-table bytes, in record order.
inline constexpr std::array<std::size_t, 4> recordBytes{Resume, Retreat, Status, SpellSet};
} // namespace from_table

struct alignas(64) MonsterData {
    // What a creature's every turn, and the contact step's every sub-step,
    // read first, with the bottom of the action stack, in the first lines.
    const qor::things::MonsterRecord* monsterRecord = nullptr;
    std::uint32_t status = 0;
    std::int32_t top = 0;
    std::uint8_t setUpDone = 0;
    std::uint8_t stackChanged = 0;
    std::uint8_t seenCount = 0;
    std::uint8_t countdown = 0;
    std::uint32_t enemy = 0;
    std::int32_t wantedDirection = -1;
    float aggression = 0.5f;
    std::uint8_t animFrame = 0, animTick = 0, animDone = 0;
    std::uint8_t stamina = 0;
    std::uint32_t lastScanFrame = 0, nextScanFrame = 0, lastCheckFrame = 0;
    std::array<AiStackEntry, aiStackSize> stack{};
    float mapAggression = 0.5f;
    float sightRange = 150.0f;
    float escortDistance = 30.0f;
    float aimAccuracy = 0.5f;
    std::uint32_t reserved30 = 30;
    float npcSpeedLevel = 0.5f;
    std::uint8_t roamFlags = 255;
    float retreatLevel = 0;
    float resumeLevel = 0;
    float startHealth = 1.0f;
    float fleeRange = 0;
    std::int32_t initialAction = 0;
    std::uint32_t actionStartFrame = 0;
    std::array<std::uint32_t, 16> seen{};
    std::uint32_t lostEnemy = 0;
    std::uint32_t chosenFoe = 0;
    float nearestEnemyDistance = 0;
    std::uint32_t recognizeFrame = 0;
    std::int16_t lookDelay = 0;
    std::uint32_t progressFrame = 0;
    std::uint32_t corneredFrame = 0;
    std::uint32_t reactedHurtFrame = 0;
    std::uint32_t idleVoiceFrame = 0, tauntFrame = 0;
    // The frame a taunt was called for, 0 for none: the creature taunts once
    // it has stood 30 frames (when its next-taunt frame allows).
    std::uint32_t tauntTriggerFrame = 0;
    std::uint32_t nextAttackFrame = 0;
    std::uint32_t sound = 0, soundSource = 0;
    float soundX = 0, soundY = 0;
    std::uint32_t soundFrame = 0;
    std::int32_t soundLoudness = 0;
    std::uint32_t weaponClasses = 0;
    // What hurt it last (0 nothing, 1 a type: detail the type id, 2 a damage
    // type), its first strike, the NPC electric mark and the armour carry.
    std::uint8_t hitKind = 0;
    std::uint16_t hitDetail = 0;
    std::uint32_t firstStrikeFrame = 0;
    std::uint8_t electricMark = 0;
    float damageCarry = 0;
    float armorValue = 0;
    std::uint32_t armourClasses = 0; // an NPC's worn armour kinds
    std::uint32_t bomberSetter = 0;  // the creature whose touch set a bomber off
    std::array<std::array<std::uint8_t, 3>, 6> colours{};
    std::optional<std::string> soundSetName;
    // Creature equipment: the wielded weapon (0 none), the unarmed blow's
    // action (0 until drawn) and the attack animation's step last acted on.
    std::uint32_t weaponId = 0;
    std::uint8_t unarmedAction = 0;
    std::uint8_t attackFrame = 0;
    std::array<std::array<float, 2>, 32> localPath{};
    std::uint32_t localCount = 0, localIndex = 0;
    float localGoalX = 0, localGoalY = 0;
    std::uint32_t localPlanFrame = 0;
    std::uint8_t moveResult = 0;
    std::uint32_t stuckFrame = 0;
    std::array<std::uint32_t, 16> route{};
    std::uint32_t routeLength = 0, routeIndex = 0;
    float routeGoalX = 0, routeGoalY = 0;
    std::vector<std::uint32_t> pathCells;
    std::array<std::uint32_t, 137> spellFlags{};
    std::array<SpellDelay, 5> spellDelays{{{0, 15}, {90, 300}, {90, 180}, {0, 90}, {0, 180}}};
    std::array<std::uint32_t, 5> nextCastFrames{};
    std::uint32_t spellLevel = 1;
    std::array<std::uint32_t, 3> glyphSpells{};
    // What a refresh takes from the monster table, indexed by from_table.
    std::array<std::uint8_t, 5> fromTable{1, 1, 1, 0, 1};
    std::string escortName;
    std::array<MonsterAnimation, 16> animations{};
    std::uint8_t hasAnimations = 0;
    std::uint32_t polygon = 0xDEADFACE;
    std::uint32_t stayDeadFrames = 0;
    float homeX = 0, homeY = 0;
    std::int32_t homeFacing = 0;
    std::array<std::uint32_t, 16> healthHistory{};
    // onSighted, onDeath, onLooking, onFocus, onHit, onRetreat, onCollision,
    // onHear, onWaypoint, onLost
    std::array<ScriptHandlerSlot, 10> handlers{};
    std::optional<PendingLinks> pendingLinks;
    // Further objects the creature keeps track of, in order; a saved map
    // keeps them by script id.
    std::vector<std::uint32_t> openReferences;
    std::uint8_t dialogType = 0, dialogAnswer = 0;
    // Script function numbers; 0xFFFFFFFF (-1) none.
    std::uint32_t dialogStart = 0xFFFFFFFF, dialogEnd = 0xFFFFFFFF;
    std::string dialogPicture;
    // The stack entry a hold pushed (its idle action), -1 none (unit_hold.cpp).
    std::int32_t holdIdle = -1;
    // The reactions' frustration checkpoint: where the creature was and when.
    float checkpointX = 0, checkpointY = 0;
    std::uint32_t checkpointFrame = 0;
    // Set for a creature no charm may take over.
    std::uint8_t neverControlled = 0;
};

// Stack operations. A push returns the new entry for its arguments, or null
// when refused; 24 entries fit.
AiStackEntry* aiPushAction(Fight& fight, ServerObject& creature, std::int32_t kind);
void aiPopAction(Fight& fight, ServerObject& creature);
void aiClearActions(Fight& fight, ServerObject& creature);
bool aiHasAction(const ServerObject& creature, std::int32_t kind);
std::uint8_t aiActionKind(const ServerObject& creature);
std::string_view aiActionName(std::int32_t id);
std::int32_t aiActionByName(std::string_view text);

bool isZombie(const ServerObject& object);

void setUpMonsterData(ServerObject& object, const qor::things::MonsterRecord* record, std::uint32_t gameFlags,
                      const qor::things::DrawRecord* draw);
void refreshMonsterData(ServerObject& object, std::uint32_t gameFlags);
void applyTypeSpellSet(ServerObject& object, std::uint32_t gameFlags);
void aiSetUp(Fight& fight, ServerObject& creature);

} // namespace qor::server

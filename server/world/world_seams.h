#pragma once

// The world's rules by concern, one interface each (seams/). A rule reaches a
// rule of another library through these; each interface's shipped rules live
// in the library of that concern, and the world rules library puts them
// together (shipped_seams.h). Tests install their own for one concern or more.

#include "server/world/seams/ability_seams.h"
#include "server/world/seams/collision_seams.h"
#include "server/world/seams/combat_seams.h"
#include "server/world/seams/creature_seams.h"
#include "server/world/seams/device_seams.h"
#include "server/world/seams/item_seams.h"
#include "server/world/seams/lasting_seams.h"
#include "server/world/seams/map_seams.h"
#include "server/world/seams/mode_seams.h"
#include "server/world/seams/motion_seams.h"
#include "server/world/seams/player_seams.h"
#include "server/world/seams/quest_seams.h"
#include "server/world/seams/script_seams.h"
#include "server/world/seams/sound_seams.h"
#include "server/world/seams/spell_seams.h"
#include "server/world/seams/team_seams.h"

namespace qor::server {

struct WallHit {
    std::int32_t cellX = -1, cellY = -1;
};

// One interface of each concern; every pointer is set once installed.
struct WorldSeams {
    SoundSeams* sound = nullptr;
    MotionSeams* motion = nullptr;
    CombatSeams* combat = nullptr;
    DeviceSeams* device = nullptr;
    CreatureSeams* creature = nullptr;
    PlayerSeams* player = nullptr;
    ItemSeams* item = nullptr;
    SpellSeams* spell = nullptr;
    LastingSeams* lasting = nullptr;
    AbilitySeams* ability = nullptr;
    CollisionSeams* collision = nullptr;
    MapSeams* map = nullptr;
    ScriptSeams* script = nullptr;
    TeamSeams* team = nullptr;
    ModeSeams* mode = nullptr;
    QuestSeams* quest = nullptr;

    // Whether every concern has its rules.
    bool complete() const;
};

// The seams a new world starts with: those last installed. Until the shipped
// rules (or a test's) are installed, only the sounds and the game host's
// do-nothing rules are set, and a world made then refuses to start.
const WorldSeams& installedSeams();
void installSeams(const WorldSeams& seams);

} // namespace qor::server

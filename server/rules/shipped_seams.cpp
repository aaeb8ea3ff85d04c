#include "server/rules/shipped_seams.h"

#include "server/collisions/collision_rules.h"
#include "server/combat/combat_rules.h"
#include "server/creatures/creature_rules.h"
#include "server/devices/device_rules.h"
#include "server/items/item_rules.h"
#include "server/maps/map_rules.h"
#include "server/motion/motion_rules.h"
#include "server/players/player_rules.h"
#include "server/script/script_rules.h"
#include "server/spells/ability_rules.h"
#include "server/spells/lasting_rules.h"
#include "server/spells/spell_rules.h"
#include "server/world/seams/mode_seams.h"
#include "server/world/seams/quest_seams.h"
#include "server/world/seams/team_seams.h"
#include "server/world/sound_rules.h"

#include <mutex>

namespace qor::server {

WorldSeams shippedSeams() {
    static SoundRules theSoundRules;
    static MotionRules theMotionRules;
    static CombatRules theCombatRules;
    static DeviceRules theDeviceRules;
    static CreatureRules theCreatureRules;
    static PlayerRules thePlayerRules;
    static ItemRules theItemRules;
    static SpellRules theSpellRules;
    static LastingRules theLastingRules;
    static AbilityRules theAbilityRules;
    static CollisionRules theCollisionRules;
    static MapRules theMapRules;
    static ScriptRules theScriptRules;
    static TeamSeams theTeamSeams;
    static ModeSeams theModeSeams;
    static QuestSeams theQuestSeams;
    WorldSeams seams;
    seams.sound = &theSoundRules;
    seams.motion = &theMotionRules;
    seams.combat = &theCombatRules;
    seams.device = &theDeviceRules;
    seams.creature = &theCreatureRules;
    seams.player = &thePlayerRules;
    seams.item = &theItemRules;
    seams.spell = &theSpellRules;
    seams.lasting = &theLastingRules;
    seams.ability = &theAbilityRules;
    seams.collision = &theCollisionRules;
    seams.map = &theMapRules;
    seams.script = &theScriptRules;
    seams.team = &theTeamSeams;
    seams.mode = &theModeSeams;
    seams.quest = &theQuestSeams;
    return seams;
}

void installShippedSeams() {
    installSeams(shippedSeams());
}

void installShippedSeamsOnce() {
    static std::once_flag once;
    std::call_once(once, [] { installShippedSeams(); });
}

} // namespace qor::server

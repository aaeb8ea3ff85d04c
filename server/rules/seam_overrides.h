#pragma once

// Every concern's shipped rules in one object, with its own seam set pointing
// at itself: a test or benchmark derives from it, overrides the calls it
// records or changes in any concern, and installs it whole
// (world.seams = &overrides); what it does not override runs as shipped.

#include "server/world/world_seams.h"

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

namespace qor::server {

class SeamOverrides : public WorldSeams,
                      public SoundRules,
                      public MotionRules,
                      public CombatRules,
                      public DeviceRules,
                      public CreatureRules,
                      public PlayerRules,
                      public ItemRules,
                      public SpellRules,
                      public LastingRules,
                      public AbilityRules,
                      public CollisionRules,
                      public MapRules,
                      public ScriptRules,
                      public TeamSeams,
                      public ModeSeams,
                      public QuestSeams {
public:
    SeamOverrides() { pointAtSelf(); }
    SeamOverrides(const SeamOverrides&) : WorldSeams() { pointAtSelf(); }
    SeamOverrides& operator=(const SeamOverrides&) { return *this; }
    ~SeamOverrides() override = default;

private:
    void pointAtSelf() {
        sound = this;
        motion = this;
        combat = this;
        device = this;
        creature = this;
        player = this;
        item = this;
        spell = this;
        lasting = this;
        ability = this;
        collision = this;
        map = this;
        script = this;
        team = this;
        mode = this;
        quest = this;
    }
};

} // namespace qor::server

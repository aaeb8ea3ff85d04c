#include "qor/map/ai_action_table.h"

namespace qor::map::xfer {

const std::array<AiActionInfo, aiActionCount> aiActionTable = {{
    {"ACTION_IDLE", 1, {5, 0}},
    {"ACTION_WAIT", 1, {5, 0}},
    {"ACTION_WAIT_RELATIVE", 1, {3, 0}},
    {"ACTION_ESCORT", 2, {0, 1}},
    {"ACTION_GUARD", 2, {0, 3}},
    {"ACTION_HUNT", 0, {0, 0}},
    {"ACTION_RETREAT", 0, {0, 0}},
    {"ACTION_MOVE_TO", 2, {0, 1}},
    {"ACTION_FAR_MOVE_TO", 2, {0, 1}},
    {"ACTION_DODGE", 1, {0, 0}},
    {"ACTION_ROAM", 2, {2, 7}},
    {"ACTION_PICKUP_OBJECT", 0, {0, 0}},
    {"ACTION_DROP_OBJECT", 0, {0, 0}},
    {"ACTION_FIND_OBJECT", 0, {0, 0}},
    {"ACTION_RETREAT_TO_MASTER", 0, {0, 0}},
    {"ACTION_FIGHT", 2, {0, 5}},
    {"ACTION_MELEE_ATTACK", 0, {0, 0}},
    {"ACTION_MISSILE_ATTACK", 2, {0, 1}},
    {"ACTION_CAST_SPELL_ON_OBJECT", 2, {3, 1}},
    {"ACTION_CAST_SPELL_ON_LOCATION", 2, {3, 0}},
    {"ACTION_CAST_DURATION_SPELL", 2, {3, 1}},
    {"ACTION_BLOCK_ATTACK", 1, {5, 0}},
    {"ACTION_BLOCK_FINISH", 0, {0, 0}},
    {"ACTION_WEAPON_BLOCK", 0, {0, 0}},
    {"ACTION_FLEE", 2, {0, 1}},
    {"ACTION_FACE_LOCATION", 1, {0, 0}},
    {"ACTION_FACE_OBJECT", 1, {1, 0}},
    {"ACTION_FACE_ANGLE", 1, {3, 0}},
    {"ACTION_SET_ANGLE", 1, {3, 0}},
    {"ACTION_RANDOM_WALK", 0, {0, 0}},
    {"ACTION_DYING", 0, {0, 0}},
    {"ACTION_DEAD", 0, {0, 0}},
    {"ACTION_REPORT", 1, {3, 0}},
    {"ACTION_MORPH_INTO_CHEST", 0, {0, 0}},
    {"ACTION_MORPH_BACK_TO_SELF", 0, {0, 0}},
    {"ACTION_GET_UP", 0, {0, 0}},
    {"ACTION_CONFUSED", 0, {0, 0}},
    {"ACTION_MOVE_TO_HOME", 2, {0, 1}},
    {"ACTION_INVALID", 0, {0, 0}},
    {"", 0, {0, 0}},
    {"DEPENDENCY_OR", 0, {0, 0}},
    {"DEPENDENCY_TIME", 1, {5, 0}},
    {"DEPENDENCY_ALIVE", 1, {1, 0}},
    {"DEPENDENCY_UNDER_ATTACK", 1, {5, 0}},
    {"DEPENDENCY_NOT_UNDER_ATTACK", 0, {0, 0}},
    {"DEPENDENCY_CAN_SEE", 1, {1, 0}},
    {"DEPENDENCY_CANNOT_SEE", 1, {1, 0}},
    {"DEPENDENCY_BLOCKED_LINE_OF_FIRE", 1, {1, 0}},
    {"DEPENDENCY_OBJECT_AT_VISIBLE_LOCATION", 2, {0, 1}},
    {"DEPENDENCY_OBJECT_FARTHER_THAN", 2, {4, 1}},
    {"DEPENDENCY_OBJECT_CLOSER_THAN", 2, {4, 1}},
    {"DEPENDENCY_LOCATION_FARTHER_THAN", 2, {4, 0}},
    {"DEPENDENCY_LOCATION_CLOSER_THAN", 2, {4, 0}},
    {"DEPENDENCY_VISIBLE_ENEMY", 0, {0, 0}},
    {"DEPENDENCY_VISIBLE_FRIEND", 0, {0, 0}},
    {"DEPENDENCY_VISIBLE_FOOD", 0, {0, 0}},
    {"DEPENDENCY_NO_VISIBLE_ENEMY", 0, {0, 0}},
    {"DEPENDENCY_NO_VISIBLE_FRIEND", 0, {0, 0}},
    {"DEPENDENCY_NO_VISIBLE_FOOD", 0, {0, 0}},
    {"DEPENDENCY_NO_INTERESTING_SOUND", 0, {0, 0}},
    {"DEPENDENCY_NO_NEW_ENEMY", 1, {1, 0}},
    {"DEPENDENCY_UNINTERRUPTABLE", 0, {0, 0}},
    {"DEPENDENCY_IS_ENCHANTED", 1, {3, 0}},
    {"DEPENDENCY_ENEMY_CLOSER_THAN", 1, {4, 0}},
    {"DEPENDENCY_NOT_HEALTHY", 0, {0, 0}},
    {"DEPENDENCY_WAIT_FOR_STAMINA", 0, {0, 0}},
    {"DEPENDENCY_ENEMY_FARTHER_THAN", 1, {4, 0}},
    {"DEPENDENCY_UNDER_CURSOR", 0, {0, 0}},
    {"DEPENDENCY_NOT_CORNERED", 0, {0, 0}},
    {"DEPENDENCY_LOCATION_IS_SAFE", 1, {0, 0}},
    {"DEPENDENCY_NOT_FRUSTRATED", 0, {0, 0}},
    {"DEPENDENCY_NOT_MOVED", 0, {0, 0}},
}};

std::uint8_t aiArgumentSize(std::uint8_t type) {
    if (type == aiArgPoint)
        return 8;
    if (type == aiArgByte)
        return 1;
    return type < aiArgByte ? 4 : 0;
}

std::optional<std::uint8_t> findAiAction(std::string_view name) {
    for (std::size_t code = 0; code < aiActionTable.size(); ++code) {
        std::string_view rowName = aiActionTable[code].name;
        if (!rowName.empty() && rowName.size() == name.size() && rowName == name)
            return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

} // namespace qor::map::xfer

#pragma once

// The solo quest's start: the countdown the console's "startSoloQuest"
// arms, and what happens when it runs out. Host thread only.

#include "server/world/fight.h"

namespace qor::server {

// Counts the world's solo-quest delay down by one frame while solo quests
// are allowed; when it reaches 0 the world turns to quest rules, the quest
// starts, and its first map (picked from the quest's map list) is asked
// for. True on the frame the quest started.
bool countSoloQuestDown(Fight& fight);

} // namespace qor::server

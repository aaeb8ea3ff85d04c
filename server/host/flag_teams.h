#pragma once

// Teams named after the map's flags: team play on, two teams at least, and
// each flag's team named and coloured after its flag. Host thread only.

#include "server/world/fight.h"

namespace qor::server {

void makeFlagTeams(Fight& fight);

} // namespace qor::server

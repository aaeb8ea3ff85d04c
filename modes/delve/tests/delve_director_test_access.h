#pragma once

// What the tests read of a DelveDirector's own state.

#include "modes/delve/delve_director.h"

namespace qor::server {

struct DelveDirectorTestAccess {
    static std::size_t buildsHeld(const DelveDirector& o) { return o.builds_.size(); }
};

} // namespace qor::server

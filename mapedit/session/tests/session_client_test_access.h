#pragma once

// What the tests read of a SessionClient's own state.

#include "mapedit/session/session_client.h"

namespace qor::mapedit {

struct SessionClientTestAccess {
    static std::size_t heldCount(const SessionClient& o) { return o.held_.size(); }
};

} // namespace qor::mapedit

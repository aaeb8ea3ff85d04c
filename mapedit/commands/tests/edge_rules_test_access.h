#pragma once

// What the tests read of a EdgeRules's own state.

#include "mapedit/commands/edge_rules.h"

namespace qor::mapedit {

struct EdgeRulesTestAccess {
    static const std::vector<std::int32_t>& defaultOrder(const EdgeRules& o) { return o.defaultOrder_; }
    static std::int32_t blendEdge(const EdgeRules& o) { return o.blendEdge_; }
};

} // namespace qor::mapedit

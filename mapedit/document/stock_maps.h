#pragma once

#include <string_view>

namespace qor::mapedit {

// True when the name is one of the game's own maps, ignoring ASCII case.
bool isStockMap(std::string_view name);

} // namespace qor::mapedit

#pragma once

// The id a new mod's name suggests: its folder's name and the mode's key.

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::mapedit {

// The name in lower case with every run of other characters than a-z and
// 0-9 made one '_', none at either end, cut to at most `most` bytes: "My
// Mode" gives "my_mode". Empty when the name holds no letter or digit.
std::string modIdFromName(std::string_view name, std::size_t most);

} // namespace qor::mapedit

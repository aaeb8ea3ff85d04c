#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace videotools {

// An image index as typed: spaces around it and one "#" in front allowed, a
// whole decimal number of 0 or more within 32 bits ("-0" is 0). Throws
// std::invalid_argument "not an index: <text>", the text as it stood after
// the trimming.
std::int32_t parseIndex(std::string_view text);

// The indices an index list names ("100-200,305", "#5, 3"), sorted, each
// once, each below count: parts between commas, each an index or a range
// "first-last" (the last cut to count - 1; nothing when first is larger);
// empty parts are skipped. Throws what parseIndex throws.
std::vector<std::uint32_t> parseIndexList(std::string_view text, std::uint64_t count);

} // namespace videotools

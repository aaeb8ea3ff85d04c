#pragma once

// The skyline packer of the image pack's texture pages: pure, no SDL.

#include <cstdint>
#include <optional>
#include <vector>

namespace qorsdl {

struct SkylineNode {
    std::int32_t x = 0, y = 0;
    bool operator==(const SkylineNode&) const = default;
};

struct SkylinePosition {
    std::int32_t x = 0, y = 0;
};

// Places a w x h rectangle on a page of pageW x pageH whose skyline (sorted
// by x, starting with a node at x 0) is given: the lowest place, then the
// one wasting least area under it, the leftmost of equals. The skyline is
// updated; nothing changes and nothing is returned when it does not fit.
std::optional<SkylinePosition> skylineFit(std::vector<SkylineNode>& skyline, std::int32_t pageW, std::int32_t pageH,
                                          std::int32_t w, std::int32_t h);

// Whether a page whose group did not fit takes no further groups: every
// skyline node lies within the page's last eighth.
bool skylineFull(const std::vector<SkylineNode>& skyline, std::int32_t pageH);

} // namespace qorsdl

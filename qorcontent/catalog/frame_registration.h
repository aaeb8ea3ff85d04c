#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace videotools {

// A frame's rectangle: its draw offset and size. Empty when the width or the
// height is not positive.
struct FrameRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const FrameRect&) const = default;
};

// The smallest rectangle holding both; an empty one gives the other.
FrameRect unite(const FrameRect& a, const FrameRect& b);

struct RegistrationOptions {
    std::int32_t padding = 8;
    std::int32_t alignment = 4;
};

// Frames of different sizes and offsets laid on one canvas large enough for
// all of them, so that playing them one after another doesn't jump.
struct FrameRegistration {
    std::int32_t left = 0; // the canvas's edges in the frames' own coordinates
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t padding = 0;   // as asked
    std::int32_t alignment = 0; // as asked
    std::vector<FrameRect> frames;

    // Frame n on the canvas; (0, 0, 0, 0) for an empty one. std::out_of_range
    // past the last frame.
    FrameRect frameRect(std::size_t n) const;
    // The union of every frame on the canvas.
    FrameRect bounds() const;
};

// std::invalid_argument "registerFrames: every frame is empty" when no
// rectangle has an area. A negative padding counts as 0, an alignment below
// 1 as 1.
FrameRegistration registerFrames(const FrameRect* rects, std::size_t count, RegistrationOptions options = {});

} // namespace videotools

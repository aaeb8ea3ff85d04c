#include "qorcontent/catalog/frame_registration.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace videotools {

namespace {

// Rounded up to a multiple of step, in 64 bits so that a huge frame can't wrap.
std::int32_t roundUp(std::int64_t value, std::int64_t step) {
    const std::int64_t rounded = (value + step - 1) / step * step;
    return static_cast<std::int32_t>(std::min<std::int64_t>(rounded, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

FrameRect unite(const FrameRect& a, const FrameRect& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const std::int64_t x = std::min(a.x, b.x);
    const std::int64_t y = std::min(a.y, b.y);
    const std::int64_t right = std::max(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t bottom = std::max(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(right - x),
            static_cast<std::int32_t>(bottom - y)};
}

FrameRegistration registerFrames(const FrameRect* rects, std::size_t count, RegistrationOptions options) {
    std::int64_t minX = std::numeric_limits<std::int64_t>::max();
    std::int64_t minY = std::numeric_limits<std::int64_t>::max();
    std::int64_t maxRight = std::numeric_limits<std::int64_t>::min();
    std::int64_t maxBottom = std::numeric_limits<std::int64_t>::min();
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const FrameRect& r = rects[i];
        if (r.empty())
            continue;
        any = true;
        minX = std::min<std::int64_t>(minX, r.x);
        minY = std::min<std::int64_t>(minY, r.y);
        maxRight = std::max(maxRight, std::int64_t{r.x} + r.width);
        maxBottom = std::max(maxBottom, std::int64_t{r.y} + r.height);
    }
    if (!any)
        throw std::invalid_argument("registerFrames: every frame is empty");
    const std::int64_t a = std::max(options.alignment, 1);
    const std::int64_t p = std::max(options.padding, 0);
    FrameRegistration out;
    out.left = static_cast<std::int32_t>(minX - p);
    out.top = static_cast<std::int32_t>(minY - p);
    out.width = roundUp(maxRight - minX + 2 * p, a);
    out.height = roundUp(maxBottom - minY + 2 * p, a);
    out.padding = options.padding;
    out.alignment = options.alignment;
    out.frames.assign(rects, rects + count);
    return out;
}

FrameRect FrameRegistration::frameRect(std::size_t n) const {
    const FrameRect& r = frames.at(n);
    if (r.empty())
        return {};
    return {r.x - left, r.y - top, r.width, r.height};
}

FrameRect FrameRegistration::bounds() const {
    FrameRect out;
    for (std::size_t i = 0; i < frames.size(); ++i)
        out = unite(out, frameRect(i));
    return out;
}

} // namespace videotools

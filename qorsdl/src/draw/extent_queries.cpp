#include "qorsdl/src/draw/extent_queries.h"

#include "qor/core/float_to_int.h"

#include <cmath>
#include <cstdint>

namespace qorsdl {
namespace {

// lroundf without undefined behaviour: NaN and values past the i32 range
// give the most negative integer, as the rest of the front end does.
std::int32_t roundToInt(float v) {
    return qor::floatToInt32(std::round(static_cast<double>(v)));
}

std::int32_t floorToInt(float v) {
    return qor::floatToInt32(std::floor(static_cast<double>(v)));
}

bool cellPretest(std::int64_t o, std::int64_t q) {
    const std::int64_t c = o / 128;
    const std::int64_t low = q <= 223 ? 0 : (q - 96) >> 7;
    const std::int64_t high = (q + 96) / 128;
    return low <= c && c <= high;
}

bool inDiamond(std::int64_t u, std::int64_t v, float hw, float hh) {
    const float k = 0.70710677f;
    const auto d1 = static_cast<float>(u - v) * k;
    const auto d2 = static_cast<float>(u + v) * k;
    return d1 - 2 * hh * k < 0 && d1 + 2 * hh * k > 0 && d2 - 2 * hw * k < 0 && d2 + 2 * hw * k > 0;
}

} // namespace

bool extentHit(const TypeArt& art, float x, float y, float z, float px, float py) {
    const std::int64_t ox = roundToInt(x), oy = roundToInt(y);
    const std::int64_t qx = floorToInt(px), qy = floorToInt(py);
    if (!cellPretest(ox, qx) || !cellPretest(oy, qy))
        return false;
    const std::int64_t zr = roundToInt(z);
    const std::int64_t base = qor::floatToInt32(static_cast<float>(oy) - art.zBottom - static_cast<float>(zr));
    const std::int64_t top = qor::floatToInt32(static_cast<float>(oy) - art.zTop - static_cast<float>(zr));
    if (art.extentIsBox) {
        const float hw = art.extentSize[0] * 0.35355338f;
        const float hh = art.extentSize[1] * 0.35355338f;
        if (inDiamond(qx - ox, qy - base, hw, hh) || inDiamond(qx - ox, qy - top, hw, hh))
            return true;
        const std::int64_t across = qor::floatToInt32(hw + hh);
        if (ox - across < qx && qx < ox) {
            const std::int64_t shift = qor::floatToInt32(hh - hw);
            return top + shift < qy && qy < base + shift;
        }
        if (ox <= qx && qx < ox + across) {
            const std::int64_t shift = qor::floatToInt32(hw - hh);
            return top + shift < qy && qy < base + shift;
        }
        return false;
    }
    const float r = art.extentRadius;
    if (!(r > 0))
        return false;
    const std::int64_t ri = qor::floatToInt32(r);
    if (top <= qy && qy <= base)
        return ox - ri < qx && qx < ox + ri;
    const std::int64_t ey = qy > base ? base : top;
    const std::int64_t dx = qx - ox, dy = qy - ey;
    return dx * dx + dy * dy < static_cast<std::int64_t>(qor::floatToInt64(static_cast<double>(r * r)));
}

float extentDepth(const TypeArt& art, float y, float z) {
    const float sum = static_cast<float>(roundToInt(y)) + static_cast<float>(roundToInt(z)) + art.zBottom;
    return static_cast<float>(qor::floatToInt32(sum));
}

} // namespace qorsdl

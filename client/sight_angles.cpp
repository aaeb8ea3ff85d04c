#include "client/sight_angles.h"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace qor::client {

const std::array<std::int16_t, 100000>& atanTable() {
    // Built on first use: the table is 200 KB and most programs never ask.
    static std::once_flag once;
    static std::unique_ptr<std::array<std::int16_t, 100000>> table;
    std::call_once(once, [] {
        table = std::make_unique<std::array<std::int16_t, 100000>>();
        // 37500 / π with π in single precision.
        const double factor = 37500.0 / static_cast<double>(static_cast<float>(M_PI));
        (*table)[0] = 0;
        for (std::size_t i = 1; i < table->size(); ++i)
            (*table)[i] = static_cast<std::int16_t>(std::atan(static_cast<double>(i) * 0.001) * factor + 0.5);
    });
    return *table;
}

namespace {

constexpr std::array<std::int32_t, 4096> makeSine() {
    // Filled by a Taylor series at compile time; the entries are the
    // truncated products, so a few ulps of the series do not show.
    std::array<std::int32_t, 4096> t{};
    for (int i = 0; i < 4096; ++i) {
        // Reduce into [-π/2, π/2] around the nearest of 0 or π.
        const long double pi = 3.141592653589793238462643383279502884L;
        long double x = 2 * pi * i / 4096.0L;
        long double sign = 1;
        if (x > pi) {
            x -= pi;
            sign = -1;
        }
        if (x > pi / 2)
            x = pi - x;
        long double term = x, sum = x;
        for (int k = 1; k < 20; ++k) {
            term *= -x * x / ((2 * k) * (2 * k + 1));
            sum += term;
        }
        t[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(4096.0L * sign * sum);
    }
    t[1024] = 4095;
    t[3072] = -4095;
    return t;
}

constexpr std::array<std::int32_t, 4096> kSine = makeSine();

} // namespace

const std::array<std::int32_t, 4096>& sineTable() {
    return kSine;
}

std::int32_t pseudoAngle(std::int64_t dy, std::int64_t dx) {
    const bool left = dx < 0, up = dy < 0;
    const std::uint64_t ady = up ? static_cast<std::uint64_t>(-(dy + 1)) + 1 : static_cast<std::uint64_t>(dy);
    const std::uint64_t adx = left ? static_cast<std::uint64_t>(-(dx + 1)) + 1 : static_cast<std::uint64_t>(dx);
    // |dy| × 1000 in 64 bits: a difference of two i32 times 1000 fits.
    std::uint64_t r = ady > (std::numeric_limits<std::uint64_t>::max() / 1000) ? 99999 : ady * 1000 / adx;
    if (r > 99999)
        r = 99999;
    const std::int32_t t = atanTable()[r];
    if (!left && !up)
        return t;
    if (left && !up)
        return kSightHalfTurn - t;
    if (left && up)
        return kSightHalfTurn + t;
    return kSightTurn - t;
}

std::int32_t angleOf(std::int64_t dy, std::int64_t dx) {
    if (dx != 0)
        return pseudoAngle(dy, dx);
    return dy <= 0 ? 56250 : 18750;
}

std::int32_t normaliseDirection(std::int64_t d) {
    std::int64_t r = d % kSightTurn;
    if (r < 0)
        r += kSightTurn;
    return static_cast<std::int32_t>(r);
}

std::int32_t toRaySteps(std::int32_t direction) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(direction) * kRayTurn / kSightTurn);
}

std::int32_t sinT(std::int32_t a) {
    std::int64_t m = a % kRayTurn;
    if (m < 0)
        m += kRayTurn;
    return kSine[static_cast<std::size_t>(m * 4096 / kRayTurn)];
}

std::int32_t cosT(std::int32_t a) {
    return sinT(static_cast<std::int32_t>(static_cast<std::int64_t>(kRayQuarter) - a));
}

std::int32_t tanOf(std::int32_t a) {
    const std::int32_t s = sinT(a), c = cosT(a);
    if (c == 0)
        return s > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
    return s * 4096 / c;
}

} // namespace qor::client

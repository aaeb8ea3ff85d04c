#include "qorsdl/src/fx/lightning_path.h"

#include "qor/core/random.h"

#include <cmath>
#include <random>

namespace qorsdl {
namespace {

struct PathMaker {
    std::vector<Segment>& out;
    std::minstd_rand state;
    int amplitude = 0;
    int depth = 0;

    void subdivide(int k, SDL_FPoint a, SDL_FPoint b) {
        // Every level splits, however short the piece: the count of
        // segments and the order of the draws depend on the length alone.
        if (k + 1 >= depth) {
            out.push_back({a.x, a.y, b.x, b.y});
            return;
        }
        const std::int64_t rx = qor::uniformInt(state, -amplitude, amplitude);
        const std::int64_t ry = qor::uniformInt(state, -amplitude, amplitude);
        std::int64_t ten = 1, sixteen = 1;
        for (int i = 0; i < k; ++i) {
            ten *= 10;
            sixteen *= 16;
        }
        const SDL_FPoint p{std::floor((a.x + b.x) / 2) + static_cast<float>(rx * ten / sixteen),
                           std::floor((a.y + b.y) / 2) + static_cast<float>(ry * ten / sixteen)};
        subdivide(k + 1, a, p);
        subdivide(k + 1, p, b);
    }
};

} // namespace

void lightningPath(std::vector<Segment>& out, std::uint32_t seed, SDL_FPoint start, SDL_FPoint end) {
    out.clear();
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y))
        return;
    std::uint32_t s = seed == 0 ? 1u : seed;
    s %= 2147483647u;
    PathMaker maker{out, std::minstd_rand(s == 0 ? 1u : s)};
    const double length = std::hypot(static_cast<double>(end.x) - start.x, static_cast<double>(end.y) - start.y);
    const int n = length >= 512 ? 512 : static_cast<int>(length);
    maker.amplitude = n >= 512 ? 100 : n * 85 / 512 + 15;
    maker.depth = n < 64 ? 5 : n < 128 ? 6 : n < 256 ? 7 : 8;
    maker.subdivide(1, start, end);
}

} // namespace qorsdl

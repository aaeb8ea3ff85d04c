#include "qor/video/edge_weights.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace qor::video {
namespace {

using Plane = std::vector<float>;

// Catmull-Rom weights of the samples at offsets -1, 0, +1, +2 for fraction t.
std::array<float, 4> catmullRom(float t) {
    const float t2 = t * t, t3 = t2 * t;
    return {0.5f * (2.0f * t2 - t3 - t), 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f), 0.5f * (4.0f * t2 - 3.0f * t3 + t),
            0.5f * (t3 - t2)};
}

// Separable Gaussian blur, clamped to the edge in both passes.
class GaussianBlur {
public:
    GaussianBlur(int side, float deviation) : side_(side), temp_(static_cast<std::size_t>(side) * side) {
        radius_ = static_cast<int>(std::ceil(3.0f * deviation));
        padded_.resize(static_cast<std::size_t>(side + 2 * radius_));
        kernel_.resize(static_cast<std::size_t>(2 * radius_ + 1));
        float sum = 0.0f;
        for (int i = -radius_; i <= radius_; ++i) {
            float k = std::exp(-static_cast<float>(i * i) / (2.0f * deviation * deviation));
            kernel_[static_cast<std::size_t>(i + radius_)] = k;
            sum += k;
        }
        for (float& k : kernel_)
            k /= sum;
    }

    void operator()(const Plane& in, Plane& out) {
        const int n = side_;
        const auto un = static_cast<std::size_t>(n);
        const std::size_t taps = kernel_.size();
        // Along the rows, through a copy of each row padded with its end pixels.
        for (int y = 0; y < n; ++y) {
            const float* row = in.data() + static_cast<std::ptrdiff_t>(y) * n;
            for (int i = 0; i < n + 2 * radius_; ++i)
                padded_[static_cast<std::size_t>(i)] = row[std::clamp(i - radius_, 0, n - 1)];
            float* to = temp_.data() + static_cast<std::size_t>(y) * un;
            for (std::size_t x = 0; x < un; ++x) {
                float acc = 0.0f;
                for (std::size_t k = 0; k < taps; ++k)
                    acc += kernel_[k] * padded_[x + k];
                to[x] = acc;
            }
        }
        // Down the columns, a whole row at a time.
        out.assign(temp_.size(), 0.0f);
        for (int y = 0; y < n; ++y) {
            float* to = out.data() + static_cast<std::size_t>(y) * un;
            for (int i = -radius_; i <= radius_; ++i) {
                const float k = kernel_[static_cast<std::size_t>(i + radius_)];
                const float* from = temp_.data() + static_cast<std::size_t>(std::clamp(y + i, 0, n - 1)) * un;
                for (std::size_t x = 0; x < un; ++x)
                    to[x] += k * from[x];
            }
        }
    }

private:
    int side_;
    int radius_ = 0;
    std::vector<float> kernel_;
    Plane temp_;
    std::vector<float> padded_;
};

// Blur of v weighted by w: blur(v * w) / blur(w), 0 where the weights vanish.
class WeightedBlur {
public:
    WeightedBlur(int side, float deviation, const Plane& weights)
        : blur_(side, deviation), weights_(weights), product_(weights.size()) {
        blur_(weights_, blurredWeights_);
    }
    Plane operator()(const Plane& v) {
        for (std::size_t i = 0; i < v.size(); ++i)
            product_[i] = v[i] * weights_[i];
        Plane out;
        blur_(product_, out);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = blurredWeights_[i] > 0.0001f ? out[i] / blurredWeights_[i] : 0.0f;
        return out;
    }

private:
    GaussianBlur blur_;
    const Plane& weights_;
    Plane blurredWeights_;
    Plane product_;
};

// Where the output samples fall in the source: for each output row or column,
// the four clamped source indices and their Catmull-Rom weights.
struct Taps {
    std::array<int, 4> index;
    std::array<float, 4> weight;
};
std::vector<Taps> tapsFor(int side, int scale) {
    std::vector<Taps> taps(static_cast<std::size_t>(side) * static_cast<std::size_t>(scale));
    for (std::size_t o = 0; o < taps.size(); ++o) {
        float s = (static_cast<float>(o) + 0.5f) / static_cast<float>(scale) - 0.5f;
        float f = std::floor(s);
        int base = static_cast<int>(f);
        taps[o].weight = catmullRom(s - f);
        for (int k = 0; k < 4; ++k)
            taps[o].index[static_cast<std::size_t>(k)] = std::clamp(base - 1 + k, 0, side - 1);
    }
    return taps;
}

// The bicubic samples of a plane at every output pixel, done as its two
// separable passes: along the rows into a side x outSide plane, then down the
// columns, contiguous in X so that the passes vectorise.
class Resampler {
public:
    Resampler(int side, int scale)
        : side_(side),
          out_(side * scale),
          taps_(tapsFor(side, scale)),
          rows_(static_cast<std::size_t>(side) * static_cast<std::size_t>(out_)) {}

    Plane operator()(const Plane& p) {
        const auto outSide = static_cast<std::size_t>(out_);
        for (int y = 0; y < side_; ++y) {
            const float* row = p.data() + static_cast<std::ptrdiff_t>(y) * side_;
            float* to = rows_.data() + static_cast<std::size_t>(y) * outSide;
            for (std::size_t x = 0; x < outSide; ++x) {
                const Taps& t = taps_[x];
                to[x] = t.weight[0] * row[t.index[0]] + t.weight[1] * row[t.index[1]] + t.weight[2] * row[t.index[2]] +
                        t.weight[3] * row[t.index[3]];
            }
        }
        Plane out(outSide * outSide);
        for (std::size_t y = 0; y < outSide; ++y) {
            const Taps& t = taps_[y];
            const float* r0 = rows_.data() + static_cast<std::size_t>(t.index[0]) * outSide;
            const float* r1 = rows_.data() + static_cast<std::size_t>(t.index[1]) * outSide;
            const float* r2 = rows_.data() + static_cast<std::size_t>(t.index[2]) * outSide;
            const float* r3 = rows_.data() + static_cast<std::size_t>(t.index[3]) * outSide;
            float* to = out.data() + y * outSide;
            for (std::size_t x = 0; x < outSide; ++x)
                to[x] = t.weight[0] * r0[x] + t.weight[1] * r1[x] + t.weight[2] * r2[x] + t.weight[3] * r3[x];
        }
        return out;
    }

private:
    int side_;
    int out_;
    std::vector<Taps> taps_;
    Plane rows_;
};

void checkSizes(std::span<const std::uint8_t> mask, int side, int scale, std::span<const std::uint8_t> inside) {
    if (side < 1 || scale < 1 || mask.size() != static_cast<std::size_t>(side) * static_cast<std::size_t>(side) ||
        (!inside.empty() && inside.size() != mask.size()))
        throw std::invalid_argument("edgeWeights: mask or inside isn't side x side");
}

} // namespace

namespace edge_detail {

// Pixels whose side neighbours (inside the tile) mostly differ from them:
// isolated pixels, spike tips, checkered patches.
std::vector<float> speckleOf(std::span<const std::uint8_t> mask, int side, const std::vector<float>& in) {
    const std::size_t count = mask.size();
    std::vector<float> speckle(count, 0.0f);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::uint8_t own = mask[static_cast<std::size_t>(y * side + x)];
            int n = 0, d = 0, s = 0;
            auto at = [&](int nx, int ny, int& counted, bool same) {
                if (nx < 0 || ny < 0 || nx >= side || ny >= side)
                    return false;
                std::size_t i = static_cast<std::size_t>(ny * side + nx);
                if (in[i] == 0.0f)
                    return false;
                if ((mask[i] == own) == same)
                    ++counted;
                return true;
            };
            static constexpr int kSide[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            static constexpr int kDiagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
            for (const auto& o : kSide)
                if (at(x + o[0], y + o[1], d, false))
                    ++n;
            for (const auto& o : kDiagonal)
                at(x + o[0], y + o[1], s, true);
            if (n > 0 && 4 * d >= 3 * n && (s == 0 || s > 2))
                speckle[static_cast<std::size_t>(y * side + x)] = 1.0f;
        }

    return speckle;
}

std::vector<float> insidePlane(std::size_t count, std::span<const std::uint8_t> inside) {
    std::vector<float> in(count, 1.0f);
    if (!inside.empty())
        for (std::size_t i = 0; i < count; ++i)
            in[i] = inside[i] ? 1.0f : 0.0f;
    return in;
}

} // namespace edge_detail

EdgeWeights edgeWeights(std::span<const std::uint8_t> mask, int side, int scale, std::span<const std::uint8_t> inside) {
    checkSizes(mask, side, scale, inside);
    const std::size_t count = mask.size();
    const Plane in = edge_detail::insidePlane(count, inside);

    Plane speckle = edge_detail::speckleOf(mask, side, in);

    WeightedBlur zoneBlur(side, 1.2f, in);
    Plane zone = zoneBlur(speckle);
    for (float& v : zone)
        v = std::clamp((v - 0.1f) / 0.15f, 0.0f, 1.0f);

    WeightedBlur sharpBlur(side, 0.5f, in);
    WeightedBlur softBlur(side, 1.0f, in);
    Plane sharp[2], soft[2];
    for (int c = 0; c < 2; ++c) {
        Plane cls(count);
        for (std::size_t i = 0; i < count; ++i)
            cls[i] = mask[i] == c + 1 ? 1.0f : 0.0f;
        sharp[c] = sharpBlur(cls);
        soft[c] = softBlur(cls);
    }

    EdgeWeights out;
    out.side = side * scale;
    const std::size_t outCount = static_cast<std::size_t>(out.side) * static_cast<std::size_t>(out.side);
    Resampler resample(side, scale);
    const Plane zoneAt = resample(zone);
    const Plane sharpAt[2] = {resample(sharp[0]), resample(sharp[1])};
    const Plane softAt[2] = {resample(soft[0]), resample(soft[1])};
    out.mask1.resize(outCount);
    out.mask2.resize(outCount);
    for (std::size_t o = 0; o < outCount; ++o) {
        const float e = std::clamp(zoneAt[o], 0.0f, 1.0f);
        const float f = 1.0f - e;
        float weight[2];
        for (int c = 0; c < 2; ++c) {
            // Crisp: a smoothstep of the slightly blurred class; soft: the
            // wider blur, where the zone of speckle pixels is.
            const float a = sharpAt[c][o];
            float sharpPart;
            if (a < 0.0f)
                sharpPart = 0.0f;
            else if (a > 1.0f)
                sharpPart = f;
            else {
                const float j = (a - 0.15f) / 0.45f;
                sharpPart = j < 0.0f ? 0.0f : j > 1.0f ? f : (3.0f - 2.0f * j) * j * j * f;
            }
            weight[c] = sharpPart + std::clamp(softAt[c][o], 0.0f, 1.0f) * e;
        }
        const float sum = weight[0] + weight[1];
        if (sum > 1.0f) {
            weight[0] /= sum;
            weight[1] /= sum;
        }
        out.mask1[o] = weight[0];
        out.mask2[o] = weight[1];
    }
    return out;
}

} // namespace qor::video

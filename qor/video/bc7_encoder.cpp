#include "qor/video/bc7_encoder.h"

#include "qor/video/bc7_decoder.h"
#include "qor/video/bc7_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace qor::video {
namespace {

using Error = std::int64_t;
constexpr Error kNoFit = std::numeric_limits<Error>::max();

// The modes this encoder writes, with their field widths.
struct ModeSpec {
    int mode;
    int colourBits; // stored bits of a colour channel, p-bit not counted
    int alphaBits;  // 0: the mode stores no alpha (it decodes as 255)
    bool sharedPBit;
    int indexBits;
};
constexpr ModeSpec kMode6{6, 7, 7, false, 4};
constexpr ModeSpec kMode1{1, 6, 0, true, 3};
constexpr ModeSpec kMode7{7, 5, 5, false, 2};

// Below this error (summed squares over the block's 64 channel values) mode
// 6 is kept without trying the two-subset modes.
constexpr Error kGoodEnough = 64;
// Partitions, ranked by how well two lines fit them, that get a full fit.
constexpr int kPartitionsTried = 6;

struct Block {
    int px[16][4];
};

const std::uint8_t* weightsFor(int bits) {
    return bits == 2 ? bc7::kWeights2.data() : bits == 3 ? bc7::kWeights3.data() : bc7::kWeights4.data();
}

// The 8-bit value of a stored endpoint channel: its code, the p-bit below
// it, widened by repeating the top bits (as the decoder does).
int expand(int code, int bits, bool hasPBit, int p) {
    int v = hasPBit ? (code << 1) | p : code;
    const int total = bits + (hasPBit ? 1 : 0);
    v <<= 8 - total;
    return (v | (v >> total)) & 0xFF;
}

// The code whose widened value lies nearest v for the given p-bit.
int quantize(float v, int bits, bool hasPBit, int p, int& value) {
    const int maxCode = (1 << bits) - 1;
    const int total = bits + (hasPBit ? 1 : 0);
    float scaled = v / 255.0f * static_cast<float>((1 << total) - 1);
    if (hasPBit)
        scaled = (scaled - static_cast<float>(p)) / 2.0f;
    int guess = static_cast<int>(std::lround(scaled));
    int best = 0, bestDistance = std::numeric_limits<int>::max();
    for (int c = guess - 1; c <= guess + 1; ++c) {
        const int code = std::clamp(c, 0, maxCode);
        const int e = expand(code, bits, hasPBit, p);
        const int d = std::abs(e - static_cast<int>(std::lround(v)));
        if (d < bestDistance) {
            bestDistance = d;
            best = code;
            value = e;
        }
    }
    return best;
}

// One subset's encoding: stored codes and p-bits of both endpoints, their
// widened values and each member pixel's index.
struct SubsetFit {
    int code[2][4] = {};
    int p[2] = {};
    int value[2][4] = {};
    std::uint8_t index[16] = {};
    Error error = kNoFit;
};

// Indices and error for endpoints already quantized.
Error chooseIndices(const Block& b, std::uint16_t members, const ModeSpec& m, SubsetFit& fit) {
    const int count = 1 << m.indexBits;
    const std::uint8_t* weights = weightsFor(m.indexBits);
    int palette[16][4];
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < 4; ++c)
            palette[k][c] = ((64 - weights[k]) * fit.value[0][c] + weights[k] * fit.value[1][c] + 32) >> 6;
    Error total = 0;
    for (int i = 0; i < 16; ++i) {
        if (!((members >> i) & 1))
            continue;
        int best = 0;
        Error bestError = kNoFit;
        for (int k = 0; k < count; ++k) {
            Error e = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = palette[k][c] - b.px[i][c];
                e += d * d;
            }
            if (e < bestError) {
                bestError = e;
                best = k;
            }
        }
        fit.index[i] = static_cast<std::uint8_t>(best);
        total += bestError;
    }
    fit.error = total;
    return total;
}

// Quantizes float endpoints under every p-bit choice and keeps the best.
SubsetFit quantizeEndpoints(const Block& b, std::uint16_t members, const ModeSpec& m, const float e0[4],
                            const float e1[4]) {
    SubsetFit best;
    const int choices = m.sharedPBit ? 2 : 4;
    for (int choice = 0; choice < choices; ++choice) {
        SubsetFit fit;
        fit.p[0] = m.sharedPBit ? choice : (choice & 1);
        fit.p[1] = m.sharedPBit ? choice : (choice >> 1);
        for (int e = 0; e < 2; ++e) {
            const float* source = e == 0 ? e0 : e1;
            for (int c = 0; c < 3; ++c)
                fit.code[e][c] = quantize(source[c], m.colourBits, true, fit.p[e], fit.value[e][c]);
            if (m.alphaBits != 0)
                fit.code[e][3] = quantize(source[3], m.alphaBits, true, fit.p[e], fit.value[e][3]);
            else
                fit.value[e][3] = 255;
        }
        chooseIndices(b, members, m, fit);
        if (fit.error < best.error)
            best = fit;
    }
    return best;
}

// The mean and principal direction of the members' colours (alpha too when
// the mode stores it); false when all members are one colour.
bool principalLine(const Block& b, std::uint16_t members, int channels, float mean[4], float axis[4]) {
    int n = 0;
    float sum[4] = {0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        if ((members >> i) & 1) {
            ++n;
            for (int c = 0; c < channels; ++c)
                sum[c] += static_cast<float>(b.px[i][c]);
        }
    for (int c = 0; c < 4; ++c)
        mean[c] = c < channels && n > 0 ? sum[c] / static_cast<float>(n) : 255.0f;
    float cov[4][4] = {};
    float lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        if ((members >> i) & 1) {
            float d[4];
            for (int c = 0; c < channels; ++c) {
                d[c] = static_cast<float>(b.px[i][c]) - mean[c];
                lo[c] = std::min(lo[c], static_cast<float>(b.px[i][c]));
                hi[c] = std::max(hi[c], static_cast<float>(b.px[i][c]));
            }
            for (int r = 0; r < channels; ++r)
                for (int c = r; c < channels; ++c)
                    cov[r][c] += d[r] * d[c];
        }
    for (int r = 0; r < channels; ++r)
        for (int c = 0; c < r; ++c)
            cov[r][c] = cov[c][r];
    // Power iteration from the box's diagonal, its sign taken from the
    // channel that varies most.
    float v[4] = {0, 0, 0, 0};
    float spread = 0;
    for (int c = 0; c < channels; ++c) {
        v[c] = hi[c] - lo[c];
        spread += v[c];
    }
    if (spread <= 0)
        return false;
    for (int iteration = 0; iteration < 8; ++iteration) {
        float next[4] = {0, 0, 0, 0};
        for (int r = 0; r < channels; ++r)
            for (int c = 0; c < channels; ++c)
                next[r] += cov[r][c] * v[c];
        float length = 0;
        for (int c = 0; c < channels; ++c)
            length = std::max(length, std::fabs(next[c]));
        if (length <= 0)
            break;
        for (int c = 0; c < channels; ++c)
            v[c] = next[c] / length;
    }
    float length = 0;
    for (int c = 0; c < channels; ++c)
        length += v[c] * v[c];
    length = std::sqrt(length);
    if (length <= 0)
        return false;
    for (int c = 0; c < 4; ++c)
        axis[c] = c < channels ? v[c] / length : 0.0f;
    return true;
}

// Least-squares endpoints for the indices a fit chose; false when every
// member has the same weight.
bool refineEndpoints(const Block& b, std::uint16_t members, const ModeSpec& m, const SubsetFit& fit, float e0[4],
                     float e1[4]) {
    const std::uint8_t* weights = weightsFor(m.indexBits);
    float aa = 0, ab = 0, bb = 0, ap[4] = {}, bp[4] = {};
    for (int i = 0; i < 16; ++i) {
        if (!((members >> i) & 1))
            continue;
        const float w = static_cast<float>(weights[fit.index[i]]) / 64.0f;
        const float u = 1.0f - w;
        aa += u * u;
        ab += u * w;
        bb += w * w;
        for (int c = 0; c < 4; ++c) {
            ap[c] += u * static_cast<float>(b.px[i][c]);
            bp[c] += w * static_cast<float>(b.px[i][c]);
        }
    }
    const float det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-6f)
        return false;
    for (int c = 0; c < 4; ++c) {
        e0[c] = std::clamp((ap[c] * bb - bp[c] * ab) / det, 0.0f, 255.0f);
        e1[c] = std::clamp((bp[c] * aa - ap[c] * ab) / det, 0.0f, 255.0f);
    }
    return true;
}

SubsetFit fitSubset(const Block& b, std::uint16_t members, const ModeSpec& m) {
    const int channels = m.alphaBits != 0 ? 4 : 3;
    float mean[4], axis[4];
    float e0[4], e1[4];
    if (!principalLine(b, members, channels, mean, axis)) {
        for (int c = 0; c < 4; ++c)
            e0[c] = e1[c] = mean[c];
    } else {
        float tMin = std::numeric_limits<float>::max(), tMax = -tMin;
        for (int i = 0; i < 16; ++i)
            if ((members >> i) & 1) {
                float t = 0;
                for (int c = 0; c < channels; ++c)
                    t += (static_cast<float>(b.px[i][c]) - mean[c]) * axis[c];
                tMin = std::min(tMin, t);
                tMax = std::max(tMax, t);
            }
        for (int c = 0; c < 4; ++c) {
            e0[c] = std::clamp(mean[c] + tMin * axis[c], 0.0f, 255.0f);
            e1[c] = std::clamp(mean[c] + tMax * axis[c], 0.0f, 255.0f);
        }
    }
    SubsetFit best = quantizeEndpoints(b, members, m, e0, e1);
    for (int round = 0; round < 2 && best.error > 0; ++round) {
        if (!refineEndpoints(b, members, m, best, e0, e1))
            break;
        SubsetFit next = quantizeEndpoints(b, members, m, e0, e1);
        if (next.error >= best.error)
            break;
        best = next;
    }
    return best;
}

// How far the members lie from their best line: the variance the principal
// direction leaves unexplained. A cheap rank of partitions.
float lineResidual(const Block& b, std::uint16_t members, int channels) {
    float mean[4], axis[4];
    if (!principalLine(b, members, channels, mean, axis))
        return 0;
    float residual = 0;
    for (int i = 0; i < 16; ++i)
        if ((members >> i) & 1) {
            float d[4], t = 0;
            for (int c = 0; c < channels; ++c) {
                d[c] = static_cast<float>(b.px[i][c]) - mean[c];
                t += d[c] * axis[c];
            }
            for (int c = 0; c < channels; ++c) {
                const float off = d[c] - t * axis[c];
                residual += off * off;
            }
        }
    return residual;
}

// The index's top bit must be clear at each subset's anchor pixel: where it
// is not, the endpoints trade places and the indices turn round.
void fixAnchor(SubsetFit& fit, std::uint16_t members, int anchor, const ModeSpec& m) {
    const int top = (1 << m.indexBits) - 1;
    if (fit.index[anchor] <= top / 2)
        return;
    std::swap(fit.code[0], fit.code[1]);
    std::swap(fit.value[0], fit.value[1]);
    std::swap(fit.p[0], fit.p[1]);
    for (int i = 0; i < 16; ++i)
        if ((members >> i) & 1)
            fit.index[i] = static_cast<std::uint8_t>(top - fit.index[i]);
}

class BitSink {
public:
    void put(unsigned value, int bits) {
        bits_ |= static_cast<unsigned __int128>(value & ((1u << bits) - 1)) << position_;
        position_ += bits;
    }
    void store(std::uint8_t* out) const {
        for (int i = 0; i < 16; ++i)
            out[i] = static_cast<std::uint8_t>(bits_ >> (8 * i));
    }

private:
    unsigned __int128 bits_ = 0;
    int position_ = 0;
};

void writeMode6(SubsetFit fit, std::uint8_t* out) {
    fixAnchor(fit, 0xFFFF, 0, kMode6);
    BitSink bits;
    bits.put(1u << 6, 7);
    for (int c = 0; c < 4; ++c)
        for (int e = 0; e < 2; ++e)
            bits.put(static_cast<unsigned>(fit.code[e][c]), 7);
    bits.put(static_cast<unsigned>(fit.p[0]), 1);
    bits.put(static_cast<unsigned>(fit.p[1]), 1);
    for (int i = 0; i < 16; ++i)
        bits.put(fit.index[i], i == 0 ? 3 : 4);
    bits.store(out);
}

void writeTwoSubsets(const ModeSpec& m, int partition, SubsetFit s0, SubsetFit s1, std::uint8_t* out) {
    const std::uint16_t mask1 = bc7::kTwoSubsetMasks[static_cast<std::size_t>(partition)];
    const int anchor1 = bc7::kTwoSubsetAnchor[static_cast<std::size_t>(partition)];
    fixAnchor(s0, static_cast<std::uint16_t>(~mask1), 0, m);
    fixAnchor(s1, mask1, anchor1, m);
    const SubsetFit* subsets[2] = {&s0, &s1};
    BitSink bits;
    bits.put(1u << m.mode, m.mode + 1);
    bits.put(static_cast<unsigned>(partition), 6);
    const int channels = m.alphaBits != 0 ? 4 : 3;
    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < 2; ++s)
            for (int e = 0; e < 2; ++e)
                bits.put(static_cast<unsigned>(subsets[s]->code[e][c]), c < 3 ? m.colourBits : m.alphaBits);
    if (m.sharedPBit) {
        bits.put(static_cast<unsigned>(s0.p[0]), 1);
        bits.put(static_cast<unsigned>(s1.p[0]), 1);
    } else {
        for (int s = 0; s < 2; ++s)
            for (int e = 0; e < 2; ++e)
                bits.put(static_cast<unsigned>(subsets[s]->p[e]), 1);
    }
    for (int i = 0; i < 16; ++i) {
        const bool inSecond = (mask1 >> i) & 1;
        const int width = m.indexBits - (i == 0 || i == anchor1 ? 1 : 0);
        bits.put(subsets[inSecond ? 1 : 0]->index[i], width);
    }
    bits.store(out);
}

// The best two-subset encoding of the block in mode m, or kNoFit.
Error bestTwoSubsets(const Block& b, const ModeSpec& m, std::uint8_t* out) {
    const int channels = m.alphaBits != 0 ? 4 : 3;
    std::array<std::pair<float, int>, 64> ranked;
    for (int p = 0; p < 64; ++p) {
        const std::uint16_t mask1 = bc7::kTwoSubsetMasks[static_cast<std::size_t>(p)];
        ranked[static_cast<std::size_t>(p)] = {
            lineResidual(b, static_cast<std::uint16_t>(~mask1), channels) + lineResidual(b, mask1, channels), p};
    }
    std::partial_sort(ranked.begin(), ranked.begin() + kPartitionsTried, ranked.end());
    Error best = kNoFit;
    for (int r = 0; r < kPartitionsTried; ++r) {
        const int p = ranked[static_cast<std::size_t>(r)].second;
        const std::uint16_t mask1 = bc7::kTwoSubsetMasks[static_cast<std::size_t>(p)];
        SubsetFit s0 = fitSubset(b, static_cast<std::uint16_t>(~mask1), m);
        SubsetFit s1 = fitSubset(b, mask1, m);
        const Error e = s0.error + s1.error;
        if (e < best) {
            best = e;
            writeTwoSubsets(m, p, s0, s1, out);
        }
    }
    return best;
}

Error encodeBlock(const Block& b, std::uint8_t* out) {
    SubsetFit whole = fitSubset(b, 0xFFFF, kMode6);
    writeMode6(whole, out);
    Error best = whole.error;
    if (best <= kGoodEnough)
        return best;
    bool opaque = true;
    for (int i = 0; i < 16; ++i)
        opaque = opaque && b.px[i][3] == 255;
    std::uint8_t candidate[16];
    const Error two = bestTwoSubsets(b, opaque ? kMode1 : kMode7, candidate);
    if (two < best) {
        best = two;
        std::memcpy(out, candidate, 16);
    }
    return best;
}

Block loadBlock(const std::uint8_t* rgba) {
    Block b;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            b.px[i][c] = rgba[i * 4 + c];
    return b;
}

Error blockError(const Block& b, const std::uint8_t* decoded) {
    Error e = 0;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c) {
            const int d = b.px[i][c] - decoded[i * 4 + c];
            e += d * d;
        }
    return e;
}

} // namespace

std::vector<std::uint8_t> encodeBc7Level(const std::uint8_t* rgba, std::int32_t width, std::int32_t height,
                                         float lambda) {
    const int columns = (width + 3) / 4, rows = (height + 3) / 4;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 16);
    // The last few blocks written, with their decoded pixels, for lambda.
    constexpr int kLookback = 8;
    struct Recent {
        std::uint8_t bytes[16];
        std::uint8_t pixels[64];
    };
    std::array<Recent, kLookback> recent{};
    int recentCount = 0, recentNext = 0;
    const Error allowance = lambda > 0 ? static_cast<Error>(std::llround(double(lambda) * 64.0)) : 0;

    std::uint8_t pixels[64];
    for (int by = 0; by < rows; ++by)
        for (int bx = 0; bx < columns; ++bx) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    std::uint8_t* p = pixels + (y * 4 + x) * 4;
                    const int sx = bx * 4 + x, sy = by * 4 + y;
                    if (sx < width && sy < height)
                        std::memcpy(p, rgba + (std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 4, 4);
                    else {
                        p[0] = p[1] = p[2] = 0;
                        p[3] = 255;
                    }
                }
            const Block b = loadBlock(pixels);
            std::uint8_t* block = out.data() + (std::size_t(by) * std::size_t(columns) + std::size_t(bx)) * 16;
            const Error best = encodeBlock(b, block);
            if (allowance <= 0)
                continue;
            bool reused = false;
            for (int i = 0; i < recentCount && !reused; ++i)
                if (blockError(b, recent[static_cast<std::size_t>(i)].pixels) <= best + allowance) {
                    std::memcpy(block, recent[static_cast<std::size_t>(i)].bytes, 16);
                    reused = true;
                }
            if (!reused) {
                Recent& slot = recent[static_cast<std::size_t>(recentNext)];
                std::memcpy(slot.bytes, block, 16);
                decodeBc7Block(block, slot.pixels);
                recentNext = (recentNext + 1) % kLookback;
                recentCount = std::min(recentCount + 1, kLookback);
            }
        }
    return out;
}

} // namespace qor::video

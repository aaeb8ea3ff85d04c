#include "qor/video/bc7_decoder.h"

#include "qor/core/format_error.h"
#include "qor/video/bc7_tables.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qor::video {
namespace {

struct ModeInfo {
    std::uint8_t subsets;
    std::uint8_t partitionBits;
    std::uint8_t rotationBits;
    std::uint8_t indexSelectionBits;
    std::uint8_t colourBits;
    std::uint8_t alphaBits;
    std::uint8_t endpointPBits; // one p-bit per endpoint
    std::uint8_t sharedPBits;   // one p-bit per subset
    std::uint8_t indexBits;
    std::uint8_t index2Bits; // the second index set of modes 4 and 5
};

constexpr ModeInfo kModes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// The block's 128 bits, read from the least significant end.
class BlockBits {
public:
    explicit BlockBits(const std::uint8_t* block) {
        std::uint64_t lo = 0, hi = 0;
        for (int i = 7; i >= 0; --i) {
            lo = (lo << 8) | block[i];
            hi = (hi << 8) | block[8 + i];
        }
        bits_ = (static_cast<unsigned __int128>(hi) << 64) | lo;
    }
    unsigned read(int n) {
        auto v = static_cast<unsigned>(static_cast<std::uint64_t>(bits_) & ((1u << n) - 1));
        bits_ >>= n;
        return v;
    }

private:
    unsigned __int128 bits_;
};

inline std::uint8_t expand(unsigned v, int bits) {
    v <<= 8 - bits;
    return static_cast<std::uint8_t>(v | (v >> bits));
}

inline std::uint8_t interpolate(unsigned e0, unsigned e1, unsigned w) {
    return static_cast<std::uint8_t>(((64 - w) * e0 + w * e1 + 32) >> 6);
}

const std::uint8_t* weightsFor(int bits) {
    return bits == 2 ? bc7::kWeights2.data() : bits == 3 ? bc7::kWeights3.data() : bc7::kWeights4.data();
}

} // namespace

void decodeBc7Block(const std::uint8_t* block, std::uint8_t* rgba) {
    if (block[0] == 0) {
        std::memset(rgba, 0, 64);
        return;
    }
    const int mode = __builtin_ctz(block[0]);
    const ModeInfo& m = kModes[mode];
    BlockBits bits(block);
    bits.read(mode + 1);
    const unsigned partition = bits.read(m.partitionBits);
    const unsigned rotation = bits.read(m.rotationBits);
    const unsigned indexSelection = bits.read(m.indexSelectionBits);

    const int endpoints = m.subsets * 2;
    unsigned ep[6][4];
    for (int c = 0; c < 3; ++c)
        for (int e = 0; e < endpoints; ++e)
            ep[e][c] = bits.read(m.colourBits);
    for (int e = 0; e < endpoints; ++e)
        ep[e][3] = m.alphaBits ? bits.read(m.alphaBits) : 255;

    int colourBits = m.colourBits, alphaBits = m.alphaBits;
    if (m.endpointPBits || m.sharedPBits) {
        unsigned p[6];
        if (m.endpointPBits)
            for (int e = 0; e < endpoints; ++e)
                p[e] = bits.read(1);
        else
            for (int s = 0; s < m.subsets; ++s)
                p[2 * s] = p[2 * s + 1] = bits.read(1);
        for (int e = 0; e < endpoints; ++e)
            for (int c = 0; c < (m.alphaBits ? 4 : 3); ++c)
                ep[e][c] = (ep[e][c] << 1) | p[e];
        ++colourBits;
        if (alphaBits)
            ++alphaBits;
    }
    for (int e = 0; e < endpoints; ++e) {
        for (int c = 0; c < 3; ++c)
            ep[e][c] = expand(ep[e][c], colourBits);
        if (alphaBits)
            ep[e][3] = expand(ep[e][3], alphaBits);
    }

    // Which subset each pixel is in, and the anchors that drop an index bit.
    std::uint8_t subset[16] = {};
    unsigned anchor1 = 0, anchor2 = 0;
    if (m.subsets == 2) {
        const unsigned mask = bc7::kTwoSubsetMasks[partition];
        for (int i = 0; i < 16; ++i)
            subset[i] = static_cast<std::uint8_t>((mask >> i) & 1);
        anchor1 = bc7::kTwoSubsetAnchor[partition];
    } else if (m.subsets == 3) {
        std::memcpy(subset, bc7::kThreeSubsets.subset[partition].data(), 16);
        anchor1 = bc7::kThreeSubsetAnchor1[partition];
        anchor2 = bc7::kThreeSubsetAnchor2[partition];
    }

    std::uint8_t index[16], index2[16];
    for (unsigned i = 0; i < 16; ++i) {
        const bool anchor = i == 0 || (m.subsets > 1 && (i == anchor1 || i == anchor2));
        index[i] = static_cast<std::uint8_t>(bits.read(m.indexBits - anchor));
    }
    if (m.index2Bits)
        for (unsigned i = 0; i < 16; ++i)
            index2[i] = static_cast<std::uint8_t>(bits.read(m.index2Bits - (i == 0)));

    const std::uint8_t* colourWeights = weightsFor(m.indexBits);
    const std::uint8_t* alphaWeights = colourWeights;
    const std::uint8_t* colourIndex = index;
    const std::uint8_t* alphaIndex = index;
    if (m.index2Bits) {
        alphaIndex = index2;
        alphaWeights = weightsFor(m.index2Bits);
        if (indexSelection) {
            std::swap(colourIndex, alphaIndex);
            std::swap(colourWeights, alphaWeights);
        }
    }

    for (int i = 0; i < 16; ++i) {
        const unsigned* e0 = ep[2 * subset[i]];
        const unsigned* e1 = ep[2 * subset[i] + 1];
        const unsigned wc = colourWeights[colourIndex[i]];
        const unsigned wa = alphaWeights[alphaIndex[i]];
        std::uint8_t* out = rgba + i * 4;
        out[0] = interpolate(e0[0], e1[0], wc);
        out[1] = interpolate(e0[1], e1[1], wc);
        out[2] = interpolate(e0[2], e1[2], wc);
        out[3] = interpolate(e0[3], e1[3], wa);
        if (rotation)
            std::swap(out[3], out[rotation - 1]);
    }
}

std::vector<std::uint8_t> decodeBc7Level(const std::uint8_t* blocks, std::size_t count, const Bc7Level& level) {
    if (count != level.size)
        throw FormatError("image pack: BC7 blocks don't match their level's size");
    const int width = level.width, height = level.height;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    const int blocksPerRow = (width + 3) / 4;
    const int blockRows = (height + 3) / 4;
    std::uint8_t pixels[64];
    for (int by = 0; by < blockRows; ++by) {
        const int rows = std::min(4, height - by * 4);
        for (int bx = 0; bx < blocksPerRow; ++bx) {
            decodeBc7Block(blocks + (static_cast<std::size_t>(by) * blocksPerRow + bx) * 16, pixels);
            const int columns = std::min(4, width - bx * 4);
            for (int y = 0; y < rows; ++y)
                std::memcpy(out.data() + ((static_cast<std::size_t>(by) * 4 + y) * width + bx * 4) * 4, pixels + y * 16,
                            static_cast<std::size_t>(columns) * 4);
        }
    }
    return out;
}

} // namespace qor::video

#include "qor/video/bc7_decoder.h"

#include "qor/core/format_error.h"
#include "qor/video/bc7_tables.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace qor::video {
namespace {

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian RGBA words");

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
    // The next 64 bits without moving: every index field fits in them.
    std::uint64_t peek64() const { return static_cast<std::uint64_t>(bits_); }

private:
    unsigned __int128 bits_;
};

inline std::uint8_t expand(unsigned v, int bits) {
    v <<= 8 - bits;
    return static_cast<std::uint8_t>(v | (v >> bits));
}

// An endpoint's four channels in the 16-bit lanes of one word, red lowest.
inline std::uint64_t lanes(const unsigned* e) {
    return std::uint64_t{e[0]} | (std::uint64_t{e[1]} << 16) | (std::uint64_t{e[2]} << 32) |
           (std::uint64_t{e[3]} << 48);
}

// The four channels of ((64 - w) e0 + w e1 + 32) / 64 as an RGBA word:
// each lane stays below 2^16, so no lane carries into the next.
inline std::uint32_t laneBlend(std::uint64_t l0, std::uint64_t l1, std::uint64_t w) {
    std::uint64_t v = (((64 - w) * l0 + w * l1 + 0x0020002000200020u) >> 6) & 0x00FF00FF00FF00FFu;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFu;
    return static_cast<std::uint32_t>(v | (v >> 16));
}

constexpr int colourCountOf(const ModeInfo& m) {
    return 1 << m.indexBits;
}

inline std::uint8_t interpolate(unsigned e0, unsigned e1, unsigned w) {
    return static_cast<std::uint8_t>(((64 - w) * e0 + w * e1 + 32) >> 6);
}

constexpr const std::uint8_t* weightsFor(int bits) {
    return bits == 2 ? bc7::kWeights2.data() : bits == 3 ? bc7::kWeights3.data() : bc7::kWeights4.data();
}

// One mode's decoding, with the mode's field widths known to the compiler so
// that every loop below has fixed bounds and shifts.
template <int Mode>
void decodeMode(const std::uint8_t* block, std::uint8_t* rgba) {
    constexpr ModeInfo m = kModes[Mode];
    constexpr int endpoints = m.subsets * 2;
    constexpr bool pBits = m.endpointPBits || m.sharedPBits;
    constexpr int colourBits = m.colourBits + (pBits ? 1 : 0);
    constexpr int alphaBits = m.alphaBits ? m.alphaBits + (pBits ? 1 : 0) : 0;

    BlockBits bits(block);
    bits.read(Mode + 1);
    const unsigned partition = bits.read(m.partitionBits);
    const unsigned rotation = bits.read(m.rotationBits);
    const unsigned indexSelection = bits.read(m.indexSelectionBits);

    unsigned ep[endpoints][4];
    for (int c = 0; c < 3; ++c)
        for (int e = 0; e < endpoints; ++e)
            ep[e][c] = bits.read(m.colourBits);
    for (int e = 0; e < endpoints; ++e)
        ep[e][3] = m.alphaBits ? bits.read(m.alphaBits) : 255;

    if constexpr (pBits) {
        unsigned p[endpoints];
        if constexpr (m.endpointPBits != 0)
            for (int e = 0; e < endpoints; ++e)
                p[e] = bits.read(1);
        else
            for (int s = 0; s < m.subsets; ++s)
                p[2 * s] = p[2 * s + 1] = bits.read(1);
        for (int e = 0; e < endpoints; ++e)
            for (int c = 0; c < (m.alphaBits ? 4 : 3); ++c)
                ep[e][c] = (ep[e][c] << 1) | p[e];
    }
    for (int e = 0; e < endpoints; ++e) {
        for (int c = 0; c < 3; ++c)
            ep[e][c] = expand(ep[e][c], colourBits);
        if constexpr (alphaBits != 0)
            ep[e][3] = expand(ep[e][3], alphaBits);
    }

    // Which subset each pixel is in, and the anchors that drop an index bit.
    std::uint8_t subset[16] = {};
    unsigned anchor1 = 16, anchor2 = 16;
    if constexpr (m.subsets == 2) {
        const unsigned mask = bc7::kTwoSubsetMasks[partition];
        for (int i = 0; i < 16; ++i)
            subset[i] = static_cast<std::uint8_t>((mask >> i) & 1);
        anchor1 = bc7::kTwoSubsetAnchor[partition];
    } else if constexpr (m.subsets == 3) {
        std::memcpy(subset, bc7::kThreeSubsets.subset[partition].data(), 16);
        anchor1 = bc7::kThreeSubsetAnchor1[partition];
        anchor2 = bc7::kThreeSubsetAnchor2[partition];
    }

    // The index fields are the block's last bits; each fits in 64 bits, so
    // they are cut from a plain word. Anchor pixels store one bit less.
    std::uint8_t index[16], index2[16];
    std::uint64_t field = bits.peek64();
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned width = m.indexBits - (i == 0) - (i == anchor1) - (i == anchor2);
        index[i] = static_cast<std::uint8_t>(field & ((1u << width) - 1));
        field >>= width;
    }
    if constexpr (m.index2Bits != 0) {
        bits.read(16 * m.indexBits - 1);
        field = bits.peek64();
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned width = m.index2Bits - (i == 0);
            index2[i] = static_cast<std::uint8_t>(field & ((1u << width) - 1));
            field >>= width;
        }
    }

    if constexpr (m.index2Bits == 0 && m.subsets * colourCountOf(m) > 16) {
        // More palette colours than pixels (mode 0): each pixel's colour
        // straight from its endpoints.
        std::uint64_t l0[m.subsets], l1[m.subsets];
        for (int s = 0; s < m.subsets; ++s) {
            l0[s] = lanes(ep[2 * s]);
            l1[s] = lanes(ep[2 * s + 1]);
        }
        constexpr const std::uint8_t* pixelWeights = weightsFor(m.indexBits);
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t word = laneBlend(l0[subset[i]], l1[subset[i]], pixelWeights[index[i]]);
            std::memcpy(rgba + i * 4, &word, 4);
        }
        return;
    }

    // Every colour a subset's indices can pick, as RGBA words: one lookup a
    // pixel. Rotation (modes 4 and 5) is baked into where each channel lands.
    constexpr int colours = 1 << m.indexBits;
    constexpr const std::uint8_t* weights = weightsFor(m.indexBits);
    unsigned shift[4] = {0, 8, 16, 24};
    if constexpr (m.rotationBits != 0)
        if (rotation)
            std::swap(shift[3], shift[rotation - 1]);
    // Mode 4 may take its colours from the wider second index set.
    constexpr int paletteSize = std::max(colours, 1 << m.index2Bits);
    std::uint32_t palette[m.subsets][paletteSize];
    const bool colourFromSecond = m.index2Bits != 0 && indexSelection;
    const std::uint8_t* colourWeights = colourFromSecond ? weightsFor(m.index2Bits) : weights;
    const int colourCount = colourFromSecond ? (1 << m.index2Bits) : colours;
    for (int s = 0; s < m.subsets; ++s) {
        const unsigned* e0 = ep[2 * s];
        const unsigned* e1 = ep[2 * s + 1];
        if constexpr (m.index2Bits == 0) {
            // All four channels at once, one in each 16-bit lane of a word.
            const std::uint64_t l0 = lanes(e0), l1 = lanes(e1);
            for (int k = 0; k < colourCount; ++k)
                palette[s][k] = laneBlend(l0, l1, colourWeights[k]);
        } else {
            for (int k = 0; k < colourCount; ++k) {
                const unsigned w = colourWeights[k];
                palette[s][k] = (std::uint32_t{interpolate(e0[0], e1[0], w)} << shift[0]) |
                                (std::uint32_t{interpolate(e0[1], e1[1], w)} << shift[1]) |
                                (std::uint32_t{interpolate(e0[2], e1[2], w)} << shift[2]);
            }
        }
    }

    if constexpr (m.index2Bits == 0) {
        for (int i = 0; i < 16; ++i)
            std::memcpy(rgba + i * 4, &palette[subset[i]][index[i]], 4);
    } else {
        // Separate alpha indices: the colour and the alpha word are joined.
        const std::uint8_t* alphaWeights = colourFromSecond ? weights : weightsFor(m.index2Bits);
        const int alphaCount = colourFromSecond ? colours : (1 << m.index2Bits);
        std::uint32_t alpha[8];
        for (int k = 0; k < alphaCount; ++k)
            alpha[k] = std::uint32_t{interpolate(ep[0][3], ep[1][3], alphaWeights[k])} << shift[3];
        const std::uint8_t* colourIndex = colourFromSecond ? index2 : index;
        const std::uint8_t* alphaIndex = colourFromSecond ? index : index2;
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t word = palette[0][colourIndex[i]] | alpha[alphaIndex[i]];
            std::memcpy(rgba + i * 4, &word, 4);
        }
    }
    (void)rotation;
    (void)indexSelection;
}

} // namespace

void decodeBc7Block(const std::uint8_t* block, std::uint8_t* rgba) {
    switch (block[0] == 0 ? 8 : __builtin_ctz(block[0])) {
        case 0:
            decodeMode<0>(block, rgba);
            break;
        case 1:
            decodeMode<1>(block, rgba);
            break;
        case 2:
            decodeMode<2>(block, rgba);
            break;
        case 3:
            decodeMode<3>(block, rgba);
            break;
        case 4:
            decodeMode<4>(block, rgba);
            break;
        case 5:
            decodeMode<5>(block, rgba);
            break;
        case 6:
            decodeMode<6>(block, rgba);
            break;
        case 7:
            decodeMode<7>(block, rgba);
            break;
        default:
            std::memset(rgba, 0, 64);
            break; // the reserved mode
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
            std::uint8_t* to = out.data() + (static_cast<std::size_t>(by) * 4 * width + bx * 4) * 4;
            for (int y = 0; y < rows; ++y, to += static_cast<std::size_t>(width) * 4) {
                if (columns == 4)
                    std::memcpy(to, pixels + y * 16, 16);
                else
                    std::memcpy(to, pixels + y * 16, static_cast<std::size_t>(columns) * 4);
            }
        }
    }
    return out;
}

} // namespace qor::video

#include "qor/compress/compressed_map_codec.h"

#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qor {

namespace {

// Symbols: 0-255 literal bytes, 256-263 matches of 4 to 11 bytes, 264-271
// longer matches with extra length bits, 272 a table rebuild, 273 the end (or,
// inside a stream, a jump to the next byte boundary).
constexpr unsigned symbolCount = 274;
constexpr unsigned firstMatchSymbol = 256;
constexpr unsigned firstLongMatchSymbol = 264;
constexpr unsigned rebuildSymbol = 272;
constexpr unsigned endSymbol = 273;
constexpr unsigned bucketCount = 16;

constexpr unsigned minMatch = 4;
constexpr unsigned maxMatch = 521;
constexpr std::size_t maxDistance = 65535;
constexpr std::size_t windowSize = 65536;

constexpr std::array<unsigned, 8> longLengthBits = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<unsigned, 8> longLengthBase = {8, 10, 14, 22, 38, 70, 134, 262};
constexpr std::array<unsigned, 8> distanceBits = {0, 0, 1, 2, 3, 4, 5, 6};
constexpr std::array<unsigned, 8> distanceBase = {0, 1, 2, 4, 8, 16, 32, 64};
constexpr std::array<std::uint8_t, bucketCount> initialWidths = {2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5};

// The widest bucket whose extra bits a read can hold on top of the few bits
// left from the last byte; streams asking for more are not ours to decode.
constexpr unsigned maxDecodableWidth = 24;
// The coder never picks wider buckets than this.
constexpr unsigned maxCoderWidth = 9;

// Rank table, symbol counts and bucket table: the part of the state that the
// coder and the decoder keep in step.
struct CodeState {
    std::array<std::uint16_t, symbolCount> symbolAt{}; // by rank
    std::array<std::uint16_t, symbolCount> counts{};
    std::array<std::uint8_t, bucketCount> width = initialWidths;
    std::array<std::uint32_t, bucketCount> base{};

    CodeState() {
        unsigned r = 0;
        for (unsigned s = firstMatchSymbol; s < rebuildSymbol; ++s)
            symbolAt[r++] = static_cast<std::uint16_t>(s);
        for (unsigned s : {0u, 32u, 48u, 255u})
            symbolAt[r++] = static_cast<std::uint16_t>(s);
        for (unsigned s = 1; s < 255; ++s)
            if (s != 32 && s != 48)
                symbolAt[r++] = static_cast<std::uint16_t>(s);
        symbolAt[r++] = rebuildSymbol;
        symbolAt[r++] = endSymbol;
        setBases();
    }

    void setBases() {
        std::uint32_t b = 0;
        for (unsigned k = 0; k < bucketCount; ++k) {
            base[k] = b;
            b += std::uint32_t{1} << width[k];
        }
    }

    void count(unsigned symbol) { counts[symbol] = static_cast<std::uint16_t>(counts[symbol] + 1); }

    // Ranks by count, highest first (as signed 16-bit values), equal counts
    // with the higher symbol first; then every count is halved. A radix sort:
    // the symbols from the highest down, then two stable passes over the
    // count's bytes, low then high.
    void rerank() {
        std::array<std::uint16_t, symbolCount> key;
        for (unsigned s = 0; s < symbolCount; ++s)
            key[s] = static_cast<std::uint16_t>(counts[s] ^ 0x8000u);
        std::array<std::uint16_t, symbolCount> order;
        for (unsigned i = 0; i < symbolCount; ++i)
            order[i] = static_cast<std::uint16_t>(symbolCount - 1 - i);
        std::array<std::uint16_t, symbolCount> byLow;
        radixPass(order, byLow, key, 0);
        radixPass(byLow, symbolAt, key, 8);
        for (auto& c : counts)
            c = static_cast<std::uint16_t>(static_cast<std::int16_t>(c) >> 1);
    }

private:
    // Stable, highest byte value first.
    static void radixPass(const std::array<std::uint16_t, symbolCount>& in, std::array<std::uint16_t, symbolCount>& out,
                          const std::array<std::uint16_t, symbolCount>& key, unsigned shift) {
        std::array<std::uint16_t, 257> start{};
        for (std::uint16_t s : in)
            ++start[256 - ((key[s] >> shift) & 0xFF)];
        for (unsigned i = 1; i < start.size(); ++i)
            start[i] = static_cast<std::uint16_t>(start[i] + start[i - 1]);
        for (std::uint16_t s : in)
            out[start[255 - ((key[s] >> shift) & 0xFF)]++] = s;
    }
};

unsigned distanceCode(std::size_t distance) {
    std::size_t blocks = distance >> 9;
    unsigned d = 0;
    while (d + 1 < distanceBase.size() && distanceBase[d + 1] <= blocks)
        ++d;
    return d;
}

// --- decoding ---------------------------------------------------------------

// Big-endian 64-bit load: the stream's bits run from the top of each byte.
std::uint64_t loadBe64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

// The unread bits sit at the top of a 64-bit buffer, topped up a whole word
// at a time while eight bytes remain and byte by byte after that. Bits below
// the count may already hold the stream's next bits; they are never used
// before they are counted.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // At least 56 bits afterwards, or every bit the input has left.
    void refill() {
        if (size_ - position_ >= 8) {
            buffer_ |= loadBe64(data_ + position_) >> bits_;
            position_ += (63 - bits_) >> 3;
            bits_ |= 56;
        } else {
            while (bits_ <= 56 && position_ < size_) {
                buffer_ |= std::uint64_t{data_[position_++]} << (56 - bits_);
                bits_ += 8;
            }
        }
    }

    // Whether n bits are counted; the caller refilled since it last found
    // this false, so false means the input has run out.
    bool has(unsigned n) const { return bits_ >= n; }
    std::uint64_t buffer() const { return buffer_; }

    // n is at most 32 and has(n) holds.
    std::uint32_t take(unsigned n) {
        std::uint32_t value = static_cast<std::uint32_t>((buffer_ >> 1) >> (63 - n));
        skip(n);
        return value;
    }
    void skip(unsigned n) {
        buffer_ <<= n;
        bits_ -= n;
    }

    // n is at most maxDecodableWidth.
    std::uint32_t read(unsigned n) {
        if (!has(n)) {
            refill();
            if (!has(n))
                throw FormatError("qxz: compressed data ended early");
        }
        return take(n);
    }

    // Fewer than eight bits are left, as when every byte has been started.
    bool allBytesTaken() const { return size_ - position_ == 0 && bits_ < 8; }

    // The next read starts on a byte boundary.
    void dropPartialByte() { skip(bits_ & 7); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::uint64_t buffer_ = 0;
    unsigned bits_ = 0;
};

void readWidths(BitReader& in, CodeState& state) {
    unsigned width = 0;
    for (unsigned k = 0; k < bucketCount; ++k) {
        while (in.read(1) == 0)
            if (++width > maxDecodableWidth)
                throw FormatError("qxz: bucket width too large");
        state.width[k] = static_cast<std::uint8_t>(width);
    }
    state.setBases();
}

// The symbol of every code up to `bits` long, found from the stream's next
// `bits` bits in one look: the symbol in the low half of an entry, the code's
// length above it. A length of 0 marks the codes of buckets too wide for the
// table, read the long way.
struct SymbolTable {
    static constexpr unsigned bits = 11;
    static constexpr std::uint16_t invalid = 0xFFFF;
    std::array<std::uint32_t, std::size_t{1} << bits> entries;

    void fill(const CodeState& state) {
        constexpr unsigned perBucket = 1u << (bits - 4);
        for (unsigned k = 0; k < bucketCount; ++k) {
            std::uint32_t* bucket = entries.data() + k * perBucket;
            const unsigned w = state.width[k];
            if (4 + w > bits) {
                std::fill(bucket, bucket + perBucket, 0);
                continue;
            }
            const unsigned repeat = 1u << (bits - 4 - w);
            const std::uint32_t length = std::uint32_t{4 + w} << 16;
            for (std::uint32_t offset = 0; offset < (1u << w); ++offset) {
                const std::uint32_t index = state.base[k] + offset;
                const std::uint32_t entry = length | (index < symbolCount ? state.symbolAt[index] : invalid);
                std::fill(bucket + offset * repeat, bucket + (offset + 1) * repeat, entry);
            }
        }
    }
};

// Room past the output's end for the last words of a match copy.
constexpr std::size_t copySlack = 16;

// The output buffer: `size` usable bytes and copySlack more. Grows towards the
// expected size only as the stream delivers, so a forged size costs nothing.
struct Output {
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;

    void resize(std::size_t n) {
        bytes.resize(n + copySlack);
        size = n;
    }
    void grow(std::size_t atLeast, std::size_t expectedSize) {
        resize(std::min(expectedSize, std::max(atLeast, 2 * size)));
    }
};

} // namespace

std::vector<std::uint8_t> qxzDecompress(const std::uint8_t* data, std::size_t size, std::size_t expectedSize,
                                        std::size_t maxOutput) {
    if (expectedSize > maxOutput)
        throw FormatError(fmt::format("qxz: expected size {} is above the limit of {} bytes", expectedSize, maxOutput));
    if (expectedSize == 0)
        return {};
    // Room for what the input can plausibly hold, not for what it claims.
    constexpr std::size_t sizeLimit = std::numeric_limits<std::size_t>::max() / 16 - 4096;
    std::size_t plausible = size < sizeLimit ? 16 * (size + 4096) : std::numeric_limits<std::size_t>::max();
    Output out;
    out.resize(std::min(expectedSize, plausible));
    std::uint8_t* o = out.bytes.data();
    std::size_t at = 0;

    CodeState state;
    SymbolTable table;
    table.fill(state);
    BitReader in(data, size);
    while (at < expectedSize) {
        // One refill covers the longest symbol: 4 + 24 bits of rank, 8 of
        // length, 3 + 15 of distance.
        in.refill();
        std::uint32_t entry = table.entries[in.buffer() >> (64 - SymbolTable::bits)];
        unsigned codeBits = entry >> 16;
        unsigned symbol;
        if (codeBits != 0) {
            if (!in.has(codeBits))
                throw FormatError("qxz: compressed data ended early");
            in.skip(codeBits);
            symbol = entry & 0xFFFF;
            if (symbol == SymbolTable::invalid)
                throw FormatError("qxz: invalid symbol index");
        } else {
            if (!in.has(4))
                throw FormatError("qxz: compressed data ended early");
            std::uint64_t peek = in.buffer();
            unsigned k = static_cast<unsigned>(peek >> 60);
            unsigned w = state.width[k];
            if (!in.has(4 + w))
                throw FormatError("qxz: compressed data ended early");
            std::uint32_t index = state.base[k] + static_cast<std::uint32_t>(((peek << 4) >> 1) >> (63 - w));
            in.skip(4 + w);
            if (index >= symbolCount)
                throw FormatError("qxz: invalid symbol index");
            symbol = state.symbolAt[index];
        }
        state.count(symbol);

        if (symbol < firstMatchSymbol) {
            if (at == out.size) {
                out.grow(at + 1, expectedSize);
                o = out.bytes.data();
            }
            o[at++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        if (symbol == rebuildSymbol) {
            state.rerank();
            readWidths(in, state);
            table.fill(state);
            continue;
        }
        if (symbol == endSymbol) {
            if (in.allBytesTaken())
                break;
            in.dropPartialByte();
            continue;
        }
        std::size_t length;
        if (symbol < firstLongMatchSymbol) {
            length = symbol - (firstMatchSymbol - minMatch);
        } else {
            unsigned slot = symbol - firstLongMatchSymbol;
            length = minMatch + longLengthBase[slot] + in.read(longLengthBits[slot]);
        }
        unsigned d = in.read(3);
        std::size_t distance = std::size_t{distanceBase[d]} * 512 + in.read(9 + distanceBits[d]);
        if (length > expectedSize - at)
            throw FormatError("qxz: match runs past the expected size");
        if (length > out.size - at) {
            out.grow(at + length, expectedSize);
            o = out.bytes.data();
        }

        // The window starts out zero and a distance of 0 reaches a full
        // window back. A copy may overlap what it produces: a short distance
        // repeats its pattern, so after the first few bytes a multiple of it
        // at least a word long gives the same bytes. Words may write up to
        // fifteen bytes past the match, inside the slack, before the bytes
        // there are decoded.
        std::size_t back = distance == 0 ? windowSize : distance;
        std::uint8_t* dst = o + at;
        if (back > at) {
            for (std::size_t i = 0; i < length; ++i)
                dst[i] = at + i >= back ? o[at + i - back] : 0;
        } else if (back == 1) {
            std::memset(dst, dst[-1], length);
        } else if (back >= 8) {
            // Most matches are short: their first two words go without a
            // test of the length.
            std::memcpy(dst, dst - back, 8);
            std::memcpy(dst + 8, dst + 8 - back, 8);
            for (std::size_t i = 16; i < length; i += 8)
                std::memcpy(dst + i, dst + i - back, 8);
        } else {
            const std::size_t step = (8 + back - 1) / back * back;
            std::size_t i = 0;
            // Indexed from the source's start: i - back would wrap below zero.
            const std::uint8_t* src = dst - back;
            for (std::size_t lead = std::min(step - back, length); i < lead; ++i)
                dst[i] = src[i];
            for (; i < length; i += 8)
                std::memcpy(dst + i, dst + i - step, 8);
        }
        at += length;
    }
    if (at != expectedSize)
        throw FormatError("qxz: data ended before the expected size");
    std::vector<std::uint8_t> result = std::move(out.bytes);
    result.resize(at);
    return result;
}

// --- encoding ---------------------------------------------------------------

namespace {

// Bits gather in a 64-bit word and leave it four bytes at a time.
class BitWriter {
public:
    explicit BitWriter(std::size_t expectedBytes) : bytes_(std::max<std::size_t>(expectedBytes, 64)) {}

    // n is at most 32.
    void put(std::uint32_t value, unsigned n) {
        buffer_ = (buffer_ << n) | value;
        bits_ += n;
        if (bits_ >= 32) {
            bits_ -= 32;
            if (bytes_.size() - used_ < 4)
                bytes_.resize(2 * bytes_.size());
            const auto word = static_cast<std::uint32_t>(buffer_ >> bits_);
            std::uint8_t* at = bytes_.data() + used_;
            at[0] = static_cast<std::uint8_t>(word >> 24);
            at[1] = static_cast<std::uint8_t>(word >> 16);
            at[2] = static_cast<std::uint8_t>(word >> 8);
            at[3] = static_cast<std::uint8_t>(word);
            used_ += 4;
        }
    }

    // The bits so far, the last byte padded with zero bits.
    std::vector<std::uint8_t> finish() {
        if (bits_ % 8 != 0)
            put(0, 8 - bits_ % 8);
        bytes_.resize(used_ + bits_ / 8 + 1);
        for (; bits_ >= 8; bits_ -= 8)
            bytes_[used_++] = static_cast<std::uint8_t>(buffer_ >> (bits_ - 8));
        bytes_.resize(used_);
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t used_ = 0;
    std::uint64_t buffer_ = 0; // the low bits_ bits are unwritten
    unsigned bits_ = 0;
};

// One row of the width choice below, for first ranks 0 to n - 1 with bucket
// k at least w wide: bucket k at exactly w (its ranks' counts at w + 4 bits,
// then the best of the buckets after it from the rank past it, `next`), or
// the best with bucket k wider (`wider`, whose choices are `widerChoice`),
// the narrower on a tie. Branch-free and unaliased, sixteen lanes at a time,
// so that it runs on vectors. Lanes of first ranks no choice can reach may
// hold anything: their sums wrap rather than overflow.
void widthRow(unsigned n, std::uint8_t w, const std::int32_t* __restrict next, const std::int32_t* __restrict prefix,
              unsigned step, const std::int32_t* __restrict wider, const std::uint8_t* __restrict widerChoice,
              std::int32_t* __restrict best, std::uint8_t* __restrict chosen) {
    const std::int32_t bits = w + 4;
    for (unsigned block = 0; block < n; block += 16) {
        const std::int32_t* ahead = next + block;
        const std::int32_t* from = prefix + block;
        const std::int32_t* to = prefix + block + step;
        const std::int32_t* widerBest = wider + block;
        const std::uint8_t* widerChosen = widerChoice + block;
        std::int32_t* blockBest = best + block;
        std::uint8_t* blockChosen = chosen + block;
        for (unsigned j = 0; j < 16; ++j) {
            const auto at = static_cast<std::int32_t>(static_cast<std::uint32_t>(ahead[j]) +
                                                      static_cast<std::uint32_t>(bits * (to[j] - from[j])));
            const auto widen = static_cast<std::uint8_t>(-static_cast<int>(widerBest[j] < at));
            blockBest[j] = std::min(at, widerBest[j]);
            blockChosen[j] = static_cast<std::uint8_t>(w ^ ((widerChosen[j] ^ w) & widen));
        }
    }
}

// Widths for the new rank order that minimise the bits the halved counts
// would have cost: each bucket costs (width + 4) bits per symbol it covers.
// Ties go to the lexicographically smallest width sequence.
//
// best(k, r, w) is the least cost of ranks r on with buckets k on, each at
// least w wide: the better of bucket k at exactly w and bucket k wider, the
// narrower winning a tie. It is worked out bucket by bucket from the last,
// each bucket's rows for every first rank at once.
std::array<std::uint8_t, bucketCount> chooseWidths(const CodeState& state) {
    constexpr unsigned ranks = symbolCount;
    constexpr unsigned widths = maxCoderWidth + 1;
    // Rows run over a whole number of vector lanes, and past the last rank
    // by the widest bucket: every rank from `ranks` on is covered and costs
    // nothing.
    constexpr unsigned lanes = (ranks + 15) / 16 * 16;
    constexpr unsigned span = lanes + (1u << maxCoderWidth);
    // Any cost that can be had lies within +-2^26: 274 halved counts of at
    // most 2^14 at 13 bits each. A cost built on one that can't stays
    // within 2^26 of `impossible`, so it loses to every real one, and no
    // sum leaves 32 bits.
    static constexpr std::int32_t impossible = std::int32_t{1} << 29;
    using Row = std::array<std::int32_t, span>;
    // A rebuild comes every few thousand symbols: the tables stay with the
    // thread. Entries from `ranks` on are covered ranks, 0 for good, and so
    // is the row of a width past the widest.
    struct Tables {
        std::array<std::int32_t, span> prefix;
        std::array<Row, widths + 1> rows[2];
        std::array<std::array<std::array<std::uint8_t, lanes>, widths + 1>, bucketCount> choice;

        Tables() {
            for (auto& rowsOfBucket : rows)
                for (Row& row : rowsOfBucket) {
                    std::fill(row.begin(), row.begin() + ranks, impossible);
                    std::fill(row.begin() + ranks, row.end(), 0);
                }
            for (auto& choiceOfBucket : choice)
                choiceOfBucket[widths].fill(0);
        }
    };
    thread_local std::unique_ptr<Tables> owned = std::make_unique<Tables>();
    Tables& t = *owned;

    t.prefix[0] = 0;
    for (unsigned r = 0; r < ranks; ++r)
        t.prefix[r + 1] = t.prefix[r] + static_cast<std::int16_t>(state.counts[state.symbolAt[r]]);
    std::fill(t.prefix.begin() + ranks + 1, t.prefix.end(), t.prefix[ranks]);

    // Past the last bucket only the covered ranks can be had.
    auto* later = &t.rows[0];
    auto* here = &t.rows[1];
    for (unsigned w = 0; w < widths; ++w)
        std::fill((*later)[w].begin(), (*later)[w].begin() + ranks, impossible);
    for (unsigned k = bucketCount; k-- > 0;) {
        for (unsigned w = widths; w-- > 0;) {
            // Buckets before k, none wider than w, reach no further than
            // k << w: only those first ranks are worked out.
            const unsigned n = std::min(lanes, ((k << w) + 16) / 16 * 16);
            const unsigned step = 1u << w;
            widthRow(n, static_cast<std::uint8_t>(w), (*later)[w].data() + step, t.prefix.data(), step,
                     (*here)[w + 1].data(), t.choice[k][w + 1].data(), (*here)[w].data(), t.choice[k][w].data());
        }
        std::swap(later, here);
    }

    std::array<std::uint8_t, bucketCount> out{};
    unsigned r = 0;
    unsigned w = 0;
    for (unsigned k = 0; k < bucketCount; ++k) {
        if (r < ranks) {
            w = t.choice[k][w][r];
            r += 1u << w;
        }
        out[k] = static_cast<std::uint8_t>(w);
    }
    return out;
}

class Coder {
public:
    Coder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), out_(size / 2) {
        if (size >= none)
            throw std::length_error("qxz: input too large");
        derive();
    }

    // Lazy matching: a match found at i is held back while the search at
    // i + 1 looks for a longer one; when it finds one, i goes as a literal
    // and the longer match is held in turn.
    std::vector<std::uint8_t> run() {
        std::size_t i = 0;
        Match held;
        bool holding = false;
        while (i < size_) {
            insertUpTo(i);
            Match m = holding ? held : searchAndInsert(i, 0, maxChain);
            holding = false;
            if (m.length >= minMatch && m.length < maxLazy) {
                Match next = searchAndInsert(i + 1, m.length, m.length >= goodLength ? maxChain / 4 : maxChain);
                if (next.length > m.length) {
                    send(data_[i]);
                    ++i;
                    held = next;
                    holding = true;
                    if (sinceRebuild_ >= threshold_)
                        rebuild();
                    continue;
                }
            }
            if (m.length >= minMatch && matchPays(i, m)) {
                sendMatch(m);
                i += m.length;
            } else {
                send(data_[i]);
                ++i;
            }
            if (sinceRebuild_ >= threshold_)
                rebuild();
        }
        send(endSymbol);
        return out_.finish();
    }

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    static constexpr unsigned hashBits = 15;
    // The chain keeps one link per position of the window: a position's
    // slot is taken again only once it has left the window.
    static constexpr std::size_t chainSize = windowSize;
    // The search's bounds: at most maxChain candidates (a quarter of that
    // after a match of goodLength while looking one byte on), done at the
    // first of niceLength bytes, and no look one byte on after a match of
    // maxLazy. Deeper searches find little more in a map: its repeats are
    // whole records, or whole cipher blocks, found among the first few.
    static constexpr unsigned maxChain = 8;
    static constexpr std::size_t goodLength = 8;
    static constexpr std::size_t niceLength = 32;
    static constexpr std::size_t maxLazy = 16;

    struct Match {
        std::size_t length = 0;
        std::size_t distance = 0;
    };

    // A symbol's code under the current tables: bucket number and offset in
    // one field of `bits` bits.
    struct Code {
        std::uint32_t value = 0;
        unsigned bits = 0;
    };

    const std::uint8_t* data_;
    std::size_t size_;
    CodeState state_;
    std::array<Code, symbolCount> codeOf_{};
    std::vector<std::uint32_t> head_ = std::vector<std::uint32_t>(std::size_t{1} << hashBits, none);
    std::vector<std::uint32_t> chain_ = std::vector<std::uint32_t>(chainSize, none);
    std::size_t inserted_ = 0; // positions below this are in the chains
    BitWriter out_;
    // Symbols between rebuilds: 512, doubling up to longestStretch. The
    // decoder rebuilds wherever the stream says; a longer stretch costs
    // fewer width choices, and no count reaches the sign bit (a count
    // halved at a rebuild and the stretch after it stay below 2^15).
    static constexpr unsigned longestStretch = 8192;
    unsigned sinceRebuild_ = 0;
    unsigned threshold_ = 512;

    void derive() {
        for (unsigned k = 0; k < bucketCount; ++k) {
            const std::uint32_t end = std::min<std::uint32_t>(state_.base[k] + (1u << state_.width[k]), symbolCount);
            for (std::uint32_t r = state_.base[k]; r < end; ++r)
                codeOf_[state_.symbolAt[r]] = {(k << state_.width[k]) | (r - state_.base[k]), 4u + state_.width[k]};
        }
    }

    void send(unsigned symbol) {
        const Code c = codeOf_[symbol];
        out_.put(c.value, c.bits);
        state_.count(symbol);
        ++sinceRebuild_;
    }

    std::uint32_t hashAt(std::size_t p) const { return (loadLe32(data_ + p) * 0x9E3779B1u) >> (32 - hashBits); }

    // Every position below p with a whole four bytes goes into its chain.
    void insertUpTo(std::size_t p) {
        const std::size_t end = std::min(p, size_ >= minMatch ? size_ - minMatch + 1 : 0);
        for (; inserted_ < end; ++inserted_) {
            std::uint32_t& h = head_[hashAt(inserted_)];
            chain_[inserted_ % chainSize] = h;
            h = static_cast<std::uint32_t>(inserted_);
        }
    }

    // How far a and b agree, up to limit bytes; both have limit bytes.
    static std::size_t agreement(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
        std::size_t n = 0;
        while (n + 8 <= limit) {
            const std::uint64_t x = loadLe64(a + n) ^ loadLe64(b + n);
            if (x != 0)
                return n + static_cast<std::size_t>(std::countr_zero(x) / 8);
            n += 8;
        }
        while (n < limit && a[n] == b[n])
            ++n;
        return n;
    }

    // The longest match at i longer than `beat` bytes among the nearest
    // `chainLimit` candidates of its chain (length 0 when there is none);
    // the nearest wins among equally long ones. The chains hold every
    // position below i (and i itself, if it was searched before); afterwards
    // they hold i.
    Match searchAndInsert(std::size_t i, std::size_t beat, unsigned chainLimit) {
        Match best;
        if (i + minMatch > size_)
            return best;
        const std::uint8_t* b = data_ + i;
        const std::uint32_t first = loadLe32(b);
        std::uint32_t candidate;
        if (inserted_ > i) {
            // Searched before, one byte on from a match that did not pay: i
            // heads its chain already.
            candidate = chain_[i % chainSize];
        } else {
            std::uint32_t& head = head_[hashAt(i)];
            candidate = head;
            // The slot is free: the position that last held it has left
            // the window, and the search below stops before it.
            chain_[i % chainSize] = candidate;
            head = static_cast<std::uint32_t>(i);
            inserted_ = i + 1;
        }

        const std::size_t longest = std::min<std::size_t>(size_ - i, maxMatch);
        if (beat >= longest)
            return best;
        std::size_t bestLength = std::max<std::size_t>(beat, minMatch - 1);
        for (unsigned tried = 0; tried < chainLimit && candidate != none && i - candidate <= maxDistance;
             ++tried, candidate = chain_[candidate % chainSize]) {
            const std::uint8_t* a = data_ + candidate;
            // A candidate that differs at the best length's end, or in its
            // first bytes (another four bytes of the same hash), cannot win.
            if (a[bestLength] != b[bestLength] || loadLe32(a) != first)
                continue;
            const std::size_t n = 4 + agreement(a + 4, b + 4, longest - 4);
            if (n > bestLength) {
                bestLength = n;
                best = {n, i - candidate};
                if (n >= niceLength || n == longest)
                    break;
            }
        }
        return best;
    }

    static unsigned lengthSymbol(std::size_t length) {
        if (length < 12)
            return static_cast<unsigned>(length + (firstMatchSymbol - minMatch));
        unsigned slot = 0;
        while (slot + 1 < longLengthBase.size() && longLengthBase[slot + 1] <= length - minMatch)
            ++slot;
        return firstLongMatchSymbol + slot;
    }

    // Whether the match costs no more bits than its bytes sent as literals.
    bool matchPays(std::size_t i, const Match& m) const {
        const unsigned symbol = lengthSymbol(m.length);
        const unsigned extra = symbol >= firstLongMatchSymbol ? longLengthBits[symbol - firstLongMatchSymbol] : 0;
        // The length symbol's code holds the 4 bits of its bucket number;
        // then come 3 bits of distance code and 9 fixed distance bits.
        const unsigned matchBits = codeOf_[symbol].bits + extra + 12 + distanceBits[distanceCode(m.distance)];
        unsigned literalBits = 0;
        for (std::size_t j = 0; j < m.length && literalBits < matchBits; ++j)
            literalBits += codeOf_[data_[i + j]].bits;
        return literalBits >= matchBits;
    }

    void sendMatch(const Match& m) {
        const unsigned symbol = lengthSymbol(m.length);
        send(symbol);
        if (symbol >= firstLongMatchSymbol) {
            const unsigned slot = symbol - firstLongMatchSymbol;
            out_.put(static_cast<std::uint32_t>(m.length - minMatch - longLengthBase[slot]), longLengthBits[slot]);
        }
        const unsigned d = distanceCode(m.distance);
        out_.put(
            (d << (9 + distanceBits[d])) | static_cast<std::uint32_t>(m.distance - std::size_t{distanceBase[d]} * 512),
            12 + distanceBits[d]);
    }

    void rebuild() {
        send(rebuildSymbol);
        state_.rerank();
        auto widths = chooseWidths(state_);
        unsigned previous = 0;
        for (unsigned k = 0; k < bucketCount; ++k) {
            out_.put(1, widths[k] - previous + 1); // zero bits for the step, then a one
            previous = widths[k];
        }
        state_.width = widths;
        state_.setBases();
        derive();
        threshold_ = std::min(threshold_ * 2, longestStretch);
        sinceRebuild_ = 0;
    }
};

} // namespace

std::vector<std::uint8_t> qxzCompress(const std::uint8_t* data, std::size_t size) {
    return Coder(data, size).run();
}

} // namespace qor

#include "qor/compress/compressed_map_codec.h"

#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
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

class BitWriter {
public:
    std::vector<std::uint8_t> bytes;

    void put(std::uint32_t value, unsigned n) {
        buffer_ = (buffer_ << n) | value;
        bits_ += n;
        while (bits_ >= 8) {
            bits_ -= 8;
            bytes.push_back(static_cast<std::uint8_t>(buffer_ >> bits_));
        }
        buffer_ &= (std::uint64_t{1} << bits_) - 1;
    }

    void finish() {
        if (bits_ != 0)
            bytes.push_back(static_cast<std::uint8_t>(buffer_ << (8 - bits_)));
        bits_ = 0;
        buffer_ = 0;
    }

private:
    std::uint64_t buffer_ = 0;
    unsigned bits_ = 0;
};

// Widths for the new rank order that minimise the bits the halved counts
// would have cost: each bucket costs (width + 4) bits per symbol it covers.
// Ties go to the lexicographically smallest width sequence.
std::array<std::uint8_t, bucketCount> chooseWidths(const CodeState& state) {
    constexpr unsigned ranks = symbolCount;
    constexpr unsigned widths = maxCoderWidth + 1;
    std::array<std::int64_t, ranks + 1> prefix{};
    for (unsigned r = 0; r < ranks; ++r)
        prefix[r + 1] = prefix[r] + static_cast<std::int16_t>(state.counts[state.symbolAt[r]]);

    constexpr std::int64_t impossible = std::numeric_limits<std::int64_t>::max();
    constexpr std::size_t slots = (bucketCount + 1) * (ranks + 1) * (widths + 1);
    auto slot = [](unsigned k, unsigned r, unsigned w) { return (k * (ranks + 1) + r) * (widths + 1) + w; };
    // A rebuild comes every few thousand symbols: the tables stay with the
    // thread, and a generation number tells this call's entries from older
    // ones instead of clearing them.
    struct Tables {
        std::vector<std::int64_t> best = std::vector<std::int64_t>(slots);
        std::vector<std::uint8_t> choice = std::vector<std::uint8_t>(slots);
        std::vector<std::uint32_t> seen = std::vector<std::uint32_t>(slots, 0);
        std::uint32_t generation = 0;
    };
    thread_local Tables t;
    if (++t.generation == 0) {
        std::fill(t.seen.begin(), t.seen.end(), 0);
        t.generation = 1;
    }

    // The least cost of ranks r on with buckets k on, each at least minWidth
    // wide: the better of bucket k at exactly minWidth and bucket k wider,
    // the narrower winning a tie (so the smallest width sequence wins).
    auto cost = [&](auto& self, unsigned k, unsigned r, unsigned minWidth) -> std::int64_t {
        if (r >= ranks)
            return 0;
        if (k == bucketCount || minWidth > maxCoderWidth)
            return impossible;
        const std::size_t at = slot(k, r, minWidth);
        if (t.seen[at] == t.generation)
            return t.best[at];
        const unsigned end = std::min(r + (1u << minWidth), ranks);
        std::int64_t here = self(self, k + 1, end, minWidth);
        if (here != impossible)
            here += std::int64_t(minWidth + 4) * (prefix[end] - prefix[r]);
        const std::int64_t wider = self(self, k, r, minWidth + 1);
        std::int64_t best = here;
        std::uint8_t chosen = static_cast<std::uint8_t>(minWidth);
        if (wider < here) {
            best = wider;
            chosen = t.choice[slot(k, r, minWidth + 1)];
        }
        t.seen[at] = t.generation;
        t.best[at] = best;
        t.choice[at] = chosen;
        return best;
    };
    cost(cost, 0, 0, 0);

    std::array<std::uint8_t, bucketCount> out{};
    unsigned r = 0;
    unsigned w = 0;
    for (unsigned k = 0; k < bucketCount; ++k) {
        if (r < ranks) {
            w = t.choice[slot(k, r, w)];
            r += 1u << w;
        }
        out[k] = static_cast<std::uint8_t>(w);
    }
    return out;
}

class Coder {
public:
    Coder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
        if (size >= none)
            throw std::length_error("qxz: input too large");
        head_.fill(none);
        chain_.assign(size, none);
        derive();
    }

    std::vector<std::uint8_t> run() {
        std::size_t i = 0;
        while (i < size_) {
            Match m = findMatch(i);
            if (m.length >= minMatch && matchPays(i, m)) {
                sendMatch(m);
                for (std::size_t p = i; p < i + m.length; ++p)
                    insert(p);
                i += m.length;
            } else {
                send(data_[i]);
                insert(i);
                ++i;
            }
            if (sinceRebuild_ >= threshold_)
                rebuild();
        }
        send(endSymbol);
        out_.finish();
        return std::move(out_.bytes);
    }

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    static constexpr unsigned hashBits = 15;
    static constexpr unsigned maxCandidates = 64;

    struct Match {
        std::size_t length = 0;
        std::size_t distance = 0;
    };

    const std::uint8_t* data_;
    std::size_t size_;
    CodeState state_;
    std::array<std::uint16_t, symbolCount> rankOf_{};
    std::array<std::uint8_t, symbolCount> bucketOfRank_{};
    std::array<std::uint32_t, 1u << hashBits> head_{};
    std::vector<std::uint32_t> chain_;
    BitWriter out_;
    unsigned sinceRebuild_ = 0;
    unsigned threshold_ = 512;

    void derive() {
        for (unsigned r = 0; r < symbolCount; ++r)
            rankOf_[state_.symbolAt[r]] = static_cast<std::uint16_t>(r);
        for (unsigned k = 0; k < bucketCount; ++k) {
            std::uint32_t end = std::min<std::uint32_t>(state_.base[k] + (1u << state_.width[k]), symbolCount);
            for (std::uint32_t r = state_.base[k]; r < end; ++r)
                bucketOfRank_[r] = static_cast<std::uint8_t>(k);
        }
    }

    unsigned symbolBits(unsigned symbol) const { return 4 + state_.width[bucketOfRank_[rankOf_[symbol]]]; }

    void send(unsigned symbol) {
        unsigned r = rankOf_[symbol];
        unsigned k = bucketOfRank_[r];
        out_.put(k, 4);
        if (state_.width[k] != 0)
            out_.put(r - state_.base[k], state_.width[k]);
        state_.count(symbol);
        ++sinceRebuild_;
    }

    std::uint32_t hashAt(std::size_t p) const { return (loadLe32(data_ + p) * 0x9E3779B1u) >> (32 - hashBits); }

    void insert(std::size_t p) {
        if (p + minMatch > size_)
            return;
        std::uint32_t& h = head_[hashAt(p)];
        chain_[p] = h;
        h = static_cast<std::uint32_t>(p);
    }

    // The longest match at i among the nearest 64 candidates of its hash
    // chain; the nearest wins among equally long ones.
    Match findMatch(std::size_t i) const {
        Match best;
        if (i + minMatch > size_)
            return best;
        std::uint32_t candidate = head_[hashAt(i)];
        std::size_t longest = std::min<std::size_t>(size_ - i, maxMatch);
        for (unsigned tried = 0; candidate != none && i - candidate <= maxDistance && tried < maxCandidates;
             ++tried, candidate = chain_[candidate]) {
            const std::uint8_t* a = data_ + candidate;
            const std::uint8_t* b = data_ + i;
            if (a[best.length] != b[best.length])
                continue;
            std::size_t n = 0;
            while (n < longest && a[n] == b[n])
                ++n;
            if (n > best.length) {
                best = {n, i - candidate};
                if (n == longest)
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
        unsigned symbol = lengthSymbol(m.length);
        unsigned extra = symbol >= firstLongMatchSymbol ? longLengthBits[symbol - firstLongMatchSymbol] : 0;
        unsigned matchBits =
            16 + state_.width[bucketOfRank_[rankOf_[symbol]]] + extra + distanceBits[distanceCode(m.distance)];
        unsigned literalBits = 0;
        for (std::size_t j = 0; j < m.length && literalBits < matchBits; ++j)
            literalBits += symbolBits(data_[i + j]);
        return literalBits >= matchBits;
    }

    void sendMatch(const Match& m) {
        unsigned symbol = lengthSymbol(m.length);
        send(symbol);
        if (symbol >= firstLongMatchSymbol) {
            unsigned slot = symbol - firstLongMatchSymbol;
            out_.put(static_cast<std::uint32_t>(m.length - minMatch - longLengthBase[slot]), longLengthBits[slot]);
        }
        unsigned d = distanceCode(m.distance);
        out_.put(d, 3);
        out_.put(static_cast<std::uint32_t>(m.distance - std::size_t{distanceBase[d]} * 512), 9 + distanceBits[d]);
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
        threshold_ = std::min(threshold_ * 2, 4096u);
        sinceRebuild_ = 0;
    }
};

} // namespace

std::vector<std::uint8_t> qxzCompress(const std::uint8_t* data, std::size_t size) {
    return Coder(data, size).run();
}

} // namespace qor

#include "qor/compress/compressed_map_codec.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "testdata/byte_builder.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace qor {
namespace {

using testdata::Bytes;

// Builds a bit stream by hand, most significant bit first, zero-padded.
struct Bits {
    std::string bits;
    Bits& put(std::uint32_t value, unsigned n) {
        for (unsigned i = n; i-- > 0;)
            bits.push_back((value >> i) & 1 ? '1' : '0');
        return *this;
    }
    Bits& text(std::string_view b) {
        bits += b;
        return *this;
    }
    // Pads to the next byte boundary with zero bits.
    Bits& align() {
        while (bits.size() % 8)
            bits.push_back('0');
        return *this;
    }
    Bytes bytes() const {
        Bytes out((bits.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < bits.size(); ++i)
            if (bits[i] == '1')
                out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        return out;
    }
};

using Widths = std::array<unsigned, 16>;
const Widths initialWidths = {2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5};
const Widths allNine = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

// A rank sent with a bucket table: 4 bits of bucket, then the offset.
Bits& rank(Bits& b, unsigned r, const Widths& widths = initialWidths) {
    unsigned base = 0;
    for (unsigned k = 0; k < 16; ++k) {
        if (r < base + (1u << widths[k]))
            return b.put(k, 4).put(r - base, widths[k]);
        base += 1u << widths[k];
    }
    throw std::logic_error("rank beyond the table");
}

// Where a symbol stands before the first rebuild.
unsigned initialRank(unsigned symbol) {
    if (symbol >= 256 && symbol < 272)
        return symbol - 256;
    if (symbol >= 272)
        return symbol;
    switch (symbol) {
        case 0:
            return 16;
        case 32:
            return 17;
        case 48:
            return 18;
        case 255:
            return 19;
    }
    return 20 + (symbol - 1) - (symbol > 32) - (symbol > 48);
}

Bits& widthCodes(Bits& b, const Widths& widths) {
    unsigned previous = 0;
    for (unsigned w : widths) {
        b.put(1, w - previous + 1);
        previous = w;
    }
    return b;
}

// The failure text of decoding the stream to the expected size.
std::string errorOf(const Bytes& stream, std::size_t expected) {
    return testdata::errorOf([&] { qxzDecompress(stream, expected); });
}

Bytes asBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(CompressedMapCodec, SmallInputsEncodeToTheKnownBits) {
    struct Case {
        const char* what;
        Bytes input;
        Bytes stream;
    };
    const Case cases[] = {
        {"empty: the end symbol alone", {}, {0xFE, 0x80}},
        {"A: rank 82, then the end", asBytes("A"), {0x6E, 0xFE, 0x80}},
        {"AB: too short for a match", asBytes("AB"), {0x6E, 0x6F, 0xFE, 0x80}},
        // A literal, then a match of 4 at distance 1 (rank 0, code 0 in 9
        // bits), then the end.
        {"AAAAA", asBytes("AAAAA"),
         Bits()
             .text("01101110"
                   "000000"
                   "000"
                   "000000001"
                   "111111101")
             .align()
             .bytes()},
        // Too short for a match at any position: no match starts in the last
        // three bytes.
        {"AAAA", asBytes("AAAA"),
         Bits()
             .text("01101110"
                   "01101110"
                   "01101110"
                   "01101110"
                   "111111101")
             .align()
             .bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qxzCompress(c.input), c.stream);
        EXPECT_EQ(qxzDecompress(c.stream, c.input.size()), c.input);
    }
}

TEST(CompressedMapCodec, MatchesCopyThroughAZeroedWindowByteByByte) {
    const unsigned x = initialRank('x');
    Bits repeat; // 'x', then a match of 10 (symbol 262) at distance 1
    rank(repeat, x);
    rank(repeat, initialRank(262)).put(0, 3).put(1, 9);
    rank(repeat, initialRank(273));
    EXPECT_EQ(qxzDecompress(repeat.align().bytes(), 11), Bytes(11, 'x'));

    Bits beforeStart; // 'x', then a match of 5 at distance 100: zeros and the 'x'
    rank(beforeStart, x);
    rank(beforeStart, initialRank(257)).put(0, 3).put(100, 9);
    Bytes expected(6, 0);
    expected[0] = 'x';
    EXPECT_EQ(qxzDecompress(beforeStart.align().bytes(), 6), expected);

    Bits longMatch; // symbol 271: length 4 + 262 + 255 = 521, at distance 1
    rank(longMatch, x);
    rank(longMatch, initialRank(271)).put(255, 8).put(0, 3).put(1, 9);
    EXPECT_EQ(qxzDecompress(longMatch.align().bytes(), 522), Bytes(522, 'x'));

    Bits farBack; // distance code 7 with 15 bits: 64 * 512 + 0x7FFF = 65535
    rank(farBack, x);
    rank(farBack, initialRank(256)).put(7, 3).put(0x7FFF, 15);
    Bytes zeros(5, 0);
    zeros[0] = 'x';
    EXPECT_EQ(qxzDecompress(farBack.align().bytes(), 5), zeros);
}

TEST(CompressedMapCodec, EndSymbolInsideTheInputSkipsToTheNextByte) {
    Bits b;
    rank(b, initialRank('a'));
    rank(b, initialRank(273));
    b.put(0b101, 3); // junk up to the byte boundary is skipped
    b.align();
    rank(b, initialRank('b'));
    rank(b, initialRank(273));
    EXPECT_EQ(qxzDecompress(b.align().bytes(), 2), asBytes("ab"));
}

// The rank table is re-sorted by count (higher symbol first on ties), the
// counts are halved, and new bucket widths are read.
TEST(CompressedMapCodec, RebuildReranksBySignedCountsAndHalvesThem) {
    const unsigned A = 'A', B = 'B';
    Bits b;
    for (int i = 0; i < 3; ++i)
        rank(b, initialRank(A));
    rank(b, initialRank(272));
    widthCodes(b, allNine);
    // Counts: A 3, the rebuild 1, the rest 0. New order: A, 272, 273, 271,
    // 270, ... 0 (without A); then A's count halves to 1 and 272's to 0.
    auto rankAfterFirst = [&](unsigned s) { return 3 + (271 - s) - (s < A ? 1 : 0); };
    rank(b, rankAfterFirst(B), allNine);
    rank(b, 2, allNine); // rank 2 is 273 here: the end symbol, at the end
    EXPECT_EQ(errorOf(b.align().bytes(), 5), "qxz: data ended before the expected size");

    Bits c;
    for (int i = 0; i < 3; ++i)
        rank(c, initialRank(A));
    rank(c, initialRank(272));
    widthCodes(c, allNine);
    rank(c, rankAfterFirst(B), allNine);
    rank(c, 1, allNine); // 272 again: now A 1, B 1, 272 1: order 272, B, A, ...
    widthCodes(c, initialWidths);
    rank(c, 2); // A
    rank(c, 1); // B
    EXPECT_EQ(qxzDecompress(c.align().bytes(), 6), asBytes("AAABAB"));
}

TEST(CompressedMapCodec, CountsOfHalfTheRangeSortAsNegative) {
    // 32768 times 'A' takes A's count to 0x8000, which sorts below every
    // other symbol; halving keeps its sign, so it stays last.
    Bits b;
    for (int i = 0; i < 32768; ++i)
        rank(b, initialRank('A'));
    rank(b, initialRank(272));
    widthCodes(b, allNine);
    rank(b, 273, allNine); // the last rank: A
    rank(b, 0, allNine);   // the first: 272 (count 1, then 0 after halving)
    widthCodes(b, allNine);
    rank(b, 273, allNine); // A is still last
    Bytes out = qxzDecompress(b.align().bytes(), 32770);
    EXPECT_EQ(out, Bytes(32770, 'A'));
}

TEST(CompressedMapCodec, DamagedStreamsFailWithTheirReason) {
    Bits invalid;
    invalid.put(15, 4).put(30, 5); // bucket 15 offset 30: rank 274
    Bits wide;
    rank(wide, initialRank(272));
    wide.put(0, 25).put(1, 1); // a first bucket 25 bits wide
    Bits runsOut;
    rank(runsOut, initialRank('a'));
    Bits shortEnd;
    rank(shortEnd, initialRank('a'));
    rank(shortEnd, initialRank(273));
    Bits pastEnd;
    rank(pastEnd, initialRank('a'));
    rank(pastEnd, initialRank(262)).put(0, 3).put(1, 9);

    struct Case {
        const char* what;
        Bytes stream;
        std::size_t expected;
        std::string error;
    };
    const Case cases[] = {
        {"rank above 273", invalid.align().bytes(), 1, "qxz: invalid symbol index"},
        {"bucket too wide to read", wide.align().bytes(), 1, "qxz: bucket width too large"},
        {"stream runs out", runsOut.align().bytes(), 2, "qxz: compressed data ended early"},
        {"empty stream", {}, 1, "qxz: compressed data ended early"},
        {"end before the size", shortEnd.align().bytes(), 2, "qxz: data ended before the expected size"},
        {"match past the size", pastEnd.align().bytes(), 10, "qxz: match runs past the expected size"},
        {"coder's stream asked for more", qxzCompress(asBytes("hello")), 6, "qxz: data ended before the expected size"},
        {"coder's stream asked for less", qxzCompress(asBytes("AAAAA")), 3, "qxz: match runs past the expected size"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.stream, c.expected), c.error) << c.what;

    // Nothing is read for an expected size of 0.
    EXPECT_TRUE(qxzDecompress(Bytes{}, 0).empty());
    EXPECT_TRUE(qxzDecompress(invalid.bytes(), 0).empty());
    EXPECT_TRUE(qxzDecompress(nullptr, 0, 0).empty());
}

// A length word is the file's own claim: above the caller's cap it is refused
// before any output is made, however well the stream would decode.
TEST(CompressedMapCodec, ExpectedSizeAboveTheCapIsRefused) {
    const Bytes input(4096, 'x');
    const Bytes packed = qxzCompress(input);
    EXPECT_EQ(qxzDecompress(packed, input.size(), input.size()), input);
    EXPECT_EQ(testdata::errorOf([&] { qxzDecompress(packed, input.size(), input.size() - 1); }),
              "qxz: expected size 4096 is above the limit of 4095 bytes");
    EXPECT_EQ(testdata::errorOf([&] { qxzDecompress(packed, std::size_t{64} << 20); }),
              "qxz: expected size 67108864 is above the limit of 33554432 bytes");
}

Bytes randomBytes(std::size_t n, std::uint32_t seed, unsigned alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng() % alphabet);
    return b;
}

// Text-like input with repeats near and far, more than one window long.
Bytes structuredBytes(std::size_t n) {
    std::mt19937 rng(7);
    const std::string words[] = {"Wall", "Floor", "Polygon", "Waypoint", "ObjectData", " ", "\n", "\0\0\0\0"};
    Bytes b;
    while (b.size() < n) {
        const std::string& w = words[rng() % 8];
        b.insert(b.end(), w.begin(), w.end());
        if (rng() % 16 == 0)
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<std::uint8_t>(rng()));
    }
    b.resize(n);
    return b;
}

TEST(CompressedMapCodec, RoundTripsEveryKindOfInput) {
    Bytes ties; // every byte value equally often: counts tie at each rebuild
    for (int round = 0; round < 40; ++round)
        for (int v = 0; v < 256; ++v)
            ties.push_back(static_cast<std::uint8_t>(v * 37 + round));
    Bytes runs(200000, 0x55); // runs far longer than the longest match
    runs[70000] = 1;
    // Eight-byte blocks drawn from a few hundred, as a block cipher leaves a
    // map's repeats: matches of whole blocks at distances of whole blocks.
    Bytes blocks;
    {
        const Bytes pool = randomBytes(8 * 300, 12);
        std::mt19937 rng(13);
        while (blocks.size() < 400000) {
            const std::size_t at = 8 * (rng() % 300 < 200 ? rng() % 20 : rng() % 300);
            blocks.insert(blocks.end(), pool.begin() + at, pool.begin() + at + 8);
        }
    }
    struct Case {
        const char* what;
        Bytes input;
    };
    const Case cases[] = {
        {"one byte of each value", randomBytes(1, 1)},
        {"three bytes", asBytes("abc")},
        {"random, few symbols", randomBytes(4000, 2, 4)},
        {"random bytes over 64 KiB", randomBytes(150000, 3)},
        {"structured over 64 KiB", structuredBytes(300000)},
        {"runs longer than a match", runs},
        {"tied counts", ties},
        {"zeros", Bytes(70000, 0)},
        {"blocks of eight", blocks},
        {"empty", {}},
        {"one byte", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes packed = qxzCompress(c.input);
        EXPECT_EQ(qxzDecompress(packed, c.input.size()), c.input);
        EXPECT_EQ(qxzCompress(c.input), packed); // the same bytes every time
    }
    // Repeats are found: these shrink a lot.
    EXPECT_LT(qxzCompress(runs).size(), runs.size() / 50);
    EXPECT_LT(qxzCompress(structuredBytes(300000)).size(), 300000u / 3);
    EXPECT_LT(qxzCompress(blocks).size(), blocks.size() / 2);
}

// A run repeated at the farthest distance the format sends is found there;
// one a byte farther is out of reach. Both decode to the input.
TEST(CompressedMapCodec, RepeatsAtTheWindowsEdge) {
    constexpr std::size_t run = 2000;
    const Bytes noise = randomBytes(65536 + 2 * run, 14);
    for (std::size_t distance : {65535u, 65536u}) {
        Bytes input = noise;
        std::copy(input.begin(), input.begin() + run, input.begin() + distance);
        SCOPED_TRACE(distance);
        const Bytes packed = qxzCompress(input);
        EXPECT_EQ(qxzDecompress(packed, input.size()), input);
        if (distance == 65535)
            EXPECT_LT(packed.size() + run * 9 / 10, qxzCompress(noise).size());
        else
            EXPECT_GT(packed.size() + run / 10, qxzCompress(noise).size());
    }
}

// Every map of the fixture game: its enciphered bytes compress and come back
// byte for byte, and the ".qxz" the map writer saved beside it holds the same
// bytes after its size word.
TEST(CompressedMapCodec, EveryFixtureMapRoundTrips) {
    testdata::TempFolder folder("qor-qxz-fixture-maps");
    testdata::writeFixtureGame(folder.path());
    int maps = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path() / "maps")) {
        if (entry.path().extension() != ".map")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++maps;
        const Bytes map = readFile(entry.path());
        EXPECT_EQ(qxzDecompress(qxzCompress(map), map.size()), map);
        const Bytes saved = readFile(std::filesystem::path(entry.path()).replace_extension(".qxz"));
        ASSERT_GE(saved.size(), 4u);
        const std::size_t size = saved[0] | saved[1] << 8 | saved[2] << 16 | std::size_t{saved[3]} << 24;
        EXPECT_EQ(qxzDecompress(saved.data() + 4, saved.size() - 4, size), map);
    }
    EXPECT_GE(maps, static_cast<int>(testdata::kFixtureMaps.size()));
}

// Matches copy in words: every short distance, short and long lengths, and
// matches ending right at the expected size, decode to the input itself.
TEST(CompressedMapCodec, MatchesOfEveryShortDistanceAndLengthRoundTrip) {
    std::mt19937 rng(9);
    for (unsigned period = 1; period <= 24; ++period) {
        for (unsigned length : {4u, 7u, 8u, 9u, 15u, 16u, 17u, 40u, 521u, 2000u}) {
            Bytes input;
            for (int piece = 0; piece < 6; ++piece) {
                Bytes pattern(period);
                for (auto& b : pattern)
                    b = static_cast<std::uint8_t>(rng());
                input.insert(input.end(), pattern.begin(), pattern.end());
                for (unsigned i = 0; i < length; ++i)
                    input.push_back(pattern[i % period]);
            }
            SCOPED_TRACE(testing::Message() << "period " << period << ", length " << length);
            EXPECT_EQ(qxzDecompress(qxzCompress(input), input.size()), input);
        }
    }
}

// A stream far smaller than its output: the decoder's buffer grows past what
// it first set aside.
TEST(CompressedMapCodec, OutputGrowsPastItsFirstReservation) {
    Bytes input(6u << 20);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::uint8_t>(i % 5 == 0 ? i / 5 % 7 : 0);
    Bytes packed = qxzCompress(input);
    ASSERT_LT(16 * (packed.size() + 4096), input.size());
    EXPECT_EQ(qxzDecompress(packed, input.size()), input);
}

std::string bitsOf(const Bytes& bytes) {
    std::string out;
    for (std::uint8_t b : bytes)
        for (int i = 7; i >= 0; --i)
            out.push_back((b >> i) & 1 ? '1' : '0');
    return out;
}

TEST(CompressedMapCodec, FirstRebuildFollowsExactlyFiveHundredAndTwelveSymbols) {
    // Bytes without a repeated four-byte run: every symbol is a literal, sent
    // with the initial tables until the first rebuild.
    Bytes input = randomBytes(512, 5);
    for (std::size_t i = 0; i + 4 <= input.size(); ++i)
        for (std::size_t j = i + 1; j + 4 <= input.size(); ++j)
            ASSERT_FALSE(std::equal(input.begin() + i, input.begin() + i + 4, input.begin() + j));
    Bits literals;
    for (std::size_t i = 0; i < 511; ++i)
        rank(literals, initialRank(input[i]));

    // 511 literals: no rebuild, the end symbol follows directly.
    Bits shorter = literals;
    rank(shorter, initialRank(273));
    EXPECT_EQ(qxzCompress(input.data(), 511), shorter.align().bytes());

    // The 512th literal is followed by the rebuild symbol, even at the end.
    Bits longer = literals;
    rank(longer, initialRank(input[511]));
    rank(longer, initialRank(272));
    std::string stream = bitsOf(qxzCompress(input));
    EXPECT_EQ(stream.substr(0, longer.bits.size()), longer.bits);
    EXPECT_EQ(qxzDecompress(qxzCompress(input), 512), input);
}

TEST(CompressedMapCodec, RoundTripsAroundTheRebuildPoints) {
    // Inputs whose symbol counts end just before, at and after the first
    // rebuilds (512, then 1024, 2048 and 4096 more, then every 8192).
    for (std::size_t n : {511, 512, 513, 1535, 1536, 1537, 3584, 7680, 7681, 15872, 15873, 40000}) {
        Bytes input = randomBytes(n, static_cast<std::uint32_t>(n));
        EXPECT_EQ(qxzDecompress(qxzCompress(input), n), input) << n;
    }
}

TEST(CompressedMapCodec, TruncatedOrCorruptStreamsFailCleanly) {
    Bytes input = structuredBytes(5000);
    Bytes packed = qxzCompress(input);
    // Cut anywhere: the result is the input (when only the end symbol's bits
    // were cut) or a FormatError, never anything else.
    for (std::size_t cut = 0; cut < packed.size(); ++cut) {
        Bytes part(packed.begin(), packed.begin() + cut);
        try {
            EXPECT_EQ(qxzDecompress(part, input.size()), input) << cut;
        } catch (const FormatError&) {
        }
    }
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        Bytes damaged = packed;
        damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        try {
            EXPECT_EQ(qxzDecompress(damaged, input.size()).size(), input.size());
        } catch (const FormatError&) {
        }
    }
}

} // namespace
} // namespace qor

#include "qor/video/lcw.h"
#include "testdata/vqa_movie_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using qor::video::unpackLcw;

// Unpacks into `room` bytes that start out as 0xAA, inside a larger buffer
// whose bytes around the range must stay untouched.
struct Unpacked {
    Bytes bytes;
    std::size_t count = 0;
};
Unpacked unpack(const Bytes& source, std::size_t room) {
    Bytes buffer(room + 64, 0xCC);
    std::fill(buffer.begin() + 32, buffer.begin() + 32 + static_cast<std::ptrdiff_t>(room), std::uint8_t{0xAA});
    const std::size_t n = unpackLcw(source.data(), source.size(), buffer.data() + 32, room);
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(buffer[i], 0xCC);
        EXPECT_EQ(buffer[32 + room + i], 0xCC);
    }
    return {Bytes(buffer.begin() + 32, buffer.begin() + 32 + static_cast<std::ptrdiff_t>(room)), n};
}

TEST(Lcw, CommandsAndStops) {
    struct Case {
        const char* what;
        Bytes source;
        std::size_t room;
        Bytes expect; // the whole destination afterwards
        std::size_t count;
    };
    const std::uint8_t u = 0xAA; // not written
    const std::vector<Case> cases = {
        {"literals then end", {0x82, 0x41, 0x42, 0x80}, 4, {0x41, 0x42, u, u}, 2},
        {"end marker before more commands", {0x81, 1, 0x80, 0x81, 2}, 3, {1, u, u}, 1},
        {"no end marker: stops past the source", {0x81, 1, 0x81, 2}, 3, {1, 2, u}, 2},
        {"short copy repeats an overlap", {0x82, 1, 2, 0x10, 0x02}, 8, {1, 2, 1, 2, 1, 2, u, u}, 6},
        {"short copy from before the start stops",
         {0x83, 1, 2, 3, 0x00, 0x04, 0x81, 9},
         8,
         {1, 2, 3, u, u, u, u, u},
         3},
        {"short copy cut to the room", {0x81, 7, 0x70, 0x01}, 4, {7, 7, 7, 7}, 4},
        {"fill, cut to the room", {0xFE, 0x10, 0x00, 0x33}, 5, {0x33, 0x33, 0x33, 0x33, 0x33}, 5},
        {"absolute long copy", {0x83, 1, 2, 3, 0xC0, 0x00, 0x00}, 6, {1, 2, 3, 1, 2, 3}, 6},
        {"absolute 0xFF copy", {0x82, 5, 6, 0xFF, 0x03, 0x00, 0x01, 0x00}, 6, {5, 6, 6, 6, 6, u}, 5},
        {"absolute offset at the end stops", {0x81, 1, 0xC0, 0x04, 0x00}, 4, {1, u, u, u}, 1},
        // Positions 3 and 4 hold what the destination held; past the end reads 0.
        {"absolute copy past what was written", {0x82, 1, 2, 0xC2, 0x03, 0x00}, 5, {1, 2, u, u, 0}, 5},
        {"relative long copy", {0x00, 0x83, 1, 2, 3, 0xC1, 0x03, 0x00}, 8, {1, 2, 3, 1, 2, 3, 1, u}, 7},
        {"relative 0xFF copy", {0x00, 0x82, 1, 2, 0xFF, 0x05, 0x00, 0x02, 0x00}, 8, {1, 2, 1, 2, 1, 2, 1, u}, 7},
        {"relative distance past the start stops", {0x00, 0x81, 1, 0xC0, 0x02, 0x00}, 4, {1, u, u, u}, 1},
        {"literal running past the source", {0x81, 1, 0x85, 1, 2}, 8, {1, u, u, u, u, u, u, u}, 1},
        {"fill running past the source", {0x81, 1, 0xFE, 0x04}, 8, {1, u, u, u, u, u, u, u}, 1},
        {"long copy running past the source", {0x81, 1, 0xFF, 0x04, 0x00, 0x00}, 8, {1, u, u, u, u, u, u, u}, 1},
        {"a relative stream of only its mark", {0x00}, 4, {u, u, u, u}, 0},
        {"empty destination", {0x81, 1}, 0, {}, 0},
        {"empty source", {}, 2, {u, u}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Unpacked got = unpack(c.source, c.room);
        EXPECT_EQ(got.count, c.count);
        EXPECT_EQ(got.bytes, c.expect);
    }
}

TEST(Lcw, PackedDataComesBackInBothModes) {
    Bytes data;
    std::mt19937 rng(7);
    for (int i = 0; i < 70000; ++i) {
        // Runs, repeats of earlier stretches and noise, beyond 64 KiB so
        // that the absolute offsets reach their limit.
        const int kind = static_cast<int>(rng() % 3);
        if (kind == 0) {
            data.push_back(static_cast<std::uint8_t>(rng()));
        } else if (kind == 1 || data.size() < 40) {
            data.insert(data.end(), 3 + rng() % 9, static_cast<std::uint8_t>(i));
        } else {
            const std::size_t from = data.size() - 1 - rng() % 30;
            for (int k = 0; k < 7; ++k) {
                data.push_back(data[from + static_cast<std::size_t>(k)]);
            }
        }
        if (data.size() >= 70000) {
            break;
        }
    }
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        const Bytes packed = qor::testdata::packLcw(data, relative);
        EXPECT_LT(packed.size(), data.size());
        Bytes out(data.size() + 5, 0);
        EXPECT_EQ(unpackLcw(packed.data(), packed.size(), out.data(), out.size()), data.size());
        out.resize(data.size());
        EXPECT_EQ(out, data);
    }
}

TEST(Lcw, RandomStreamsStayInsideTheirRanges) {
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        Bytes source(rng() % 40);
        for (auto& b : source) {
            // Mostly command bytes of every kind.
            b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() % 8 : rng());
        }
        const std::size_t room = rng() % 48;
        const Unpacked got = unpack(source, room);
        EXPECT_LE(got.count, room);
    }
}

} // namespace

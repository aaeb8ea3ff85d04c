#include "mapedit/session/session_packets.h"
#include "qor/core/byte_reader.h"
#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace {

using namespace qor::mapedit;
using Bytes = std::vector<std::uint8_t>;
using Packets = std::vector<Bytes>;

Bytes counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
}

Packets packets(std::uint8_t kind, const Bytes& payload, std::uint32_t& counter) {
    return sessionPackets(kind, payload.data(), payload.size(), counter);
}

std::optional<SessionMessage> feed(ChunkAssembly& a, const Bytes& packet) {
    return assembleSessionMessage(a, packet.data(), packet.size());
}

// A chunk game message put together by hand.
Bytes chunk(std::uint8_t kind, std::uint32_t id, std::uint16_t index, std::uint16_t count, const Bytes& data) {
    Bytes p = {kind,
               static_cast<std::uint8_t>(id),
               static_cast<std::uint8_t>(id >> 8),
               static_cast<std::uint8_t>(id >> 16),
               static_cast<std::uint8_t>(id >> 24),
               static_cast<std::uint8_t>(index),
               static_cast<std::uint8_t>(index >> 8),
               static_cast<std::uint8_t>(count),
               static_cast<std::uint8_t>(count >> 8)};
    p.insert(p.end(), data.begin(), data.end());
    return frameSessionMessage(sessionChunkKind, p.data(), p.size());
}

std::string errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(SessionPackets, FramingAndUnframing) {
    const Bytes payload = {9, 8, 7};
    const Bytes framed = frameSessionMessage(12, payload.data(), payload.size());
    EXPECT_EQ(framed, (Bytes{0xF6, 12, 3, 0, 9, 8, 7}));
    Bytes longer = framed;
    longer.push_back(1);
    EXPECT_EQ(unframeSessionMessage(longer.data(), longer.size()), (SessionMessage{12, payload}));
    const Bytes refused[] = {{0xF6, 1, 0}, {0xF5, 1, 0, 0}, {0xF6, 1, 4, 0, 1, 2, 3}};
    for (const Bytes& b : refused)
        EXPECT_FALSE(unframeSessionMessage(b.data(), b.size()));
    EXPECT_EQ(unframeSessionMessage(framed.data(), 4), std::nullopt);
    const Bytes empty = {0xF6, 36, 0, 0};
    EXPECT_EQ(unframeSessionMessage(empty.data(), empty.size()), (SessionMessage{36, {}}));
}

TEST(SessionPackets, LongMessagesTravelAsChunksOf880) {
    std::uint32_t counter = 41;
    const Packets one = packets(9, counting(900), counter);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0][1], 9);
    EXPECT_EQ(counter, 41u);

    const Bytes payload = counting(901);
    const Packets two = packets(9, payload, counter);
    EXPECT_EQ(counter, 42u);
    ASSERT_EQ(two.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto m = unframeSessionMessage(two[i].data(), two[i].size());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->kind, sessionChunkKind);
        qor::ByteReader r(m->payload);
        EXPECT_EQ(r.u8(), 9);
        EXPECT_EQ(r.u32(), 42u);
        EXPECT_EQ(r.u16(), i);
        EXPECT_EQ(r.u16(), 2);
        EXPECT_EQ(r.remaining(), i == 0 ? 880u : 21u);
    }

    // Any order, interleaved with whole messages, gives the bytes back.
    ChunkAssembly a;
    EXPECT_FALSE(feed(a, two[1]));
    EXPECT_EQ(feed(a, one[0])->payload, counting(900));
    EXPECT_EQ(feed(a, two[0]), (SessionMessage{9, payload}));
    EXPECT_TRUE(a.partials.empty());
    EXPECT_EQ(a.bytes, 0u);

    const Bytes big = counting(70000);
    Packets many = packets(12, big, counter);
    std::reverse(many.begin(), many.end());
    std::optional<SessionMessage> whole;
    for (const Bytes& p : many)
        whole = feed(a, p);
    EXPECT_EQ(whole, (SessionMessage{12, big}));
}

TEST(SessionPackets, FourPartialsAtMostAndDamagedChunksDrop) {
    ChunkAssembly a;
    for (std::uint32_t id = 5; id <= 8; ++id)
        EXPECT_FALSE(feed(a, chunk(3, id, 0, 2, {1})));
    EXPECT_FALSE(feed(a, chunk(3, 9, 0, 2, {1})));
    EXPECT_FALSE(a.partials.contains(5));
    EXPECT_EQ(a.partials.size(), 4u);
    // A late chunk of 5 starts afresh (and pushes out 6).
    EXPECT_FALSE(feed(a, chunk(3, 5, 1, 2, {2})));
    EXPECT_FALSE(a.partials.contains(6));
    EXPECT_EQ(a.partials.at(5).chunks.size(), 1u);

    // A repeated index replaces its data and does not complete early.
    ChunkAssembly r;
    EXPECT_FALSE(feed(r, chunk(4, 1, 0, 3, {1})));
    EXPECT_FALSE(feed(r, chunk(4, 1, 0, 3, {7, 7})));
    EXPECT_FALSE(feed(r, chunk(4, 1, 1, 3, {8})));
    EXPECT_EQ(feed(r, chunk(4, 1, 2, 3, {9})), (SessionMessage{4, {7, 7, 8, 9}}));

    // A changed count (or kind) starts over.
    ChunkAssembly c;
    EXPECT_FALSE(feed(c, chunk(4, 1, 0, 2, {1})));
    EXPECT_FALSE(feed(c, chunk(4, 1, 1, 3, {2})));
    EXPECT_FALSE(feed(c, chunk(4, 1, 0, 3, {3})));
    EXPECT_EQ(feed(c, chunk(4, 1, 2, 3, {4})), (SessionMessage{4, {3, 2, 4}}));

    // Dropped silently, the assembly unchanged: an index outside the count,
    // a count of 0, a chunk cut short, a count that passes 32 MiB.
    ChunkAssembly d;
    feed(d, chunk(4, 2, 0, 2, {1}));
    Bytes shortChunk = chunk(4, 3, 0, 2, {});
    shortChunk.resize(shortChunk.size() - 1);
    shortChunk[2] -= 1;
    for (const Bytes& bad : {chunk(4, 2, 2, 2, {1}), chunk(4, 4, 0, 0, {1}), shortChunk, chunk(4, 5, 0, 38132, {1})})
        EXPECT_FALSE(feed(d, bad));
    EXPECT_EQ(d.partials.size(), 1u);
    EXPECT_EQ(d.bytes, 1u);
    EXPECT_TRUE(feed(d, chunk(4, 6, 0, 38131, {1})) == std::nullopt);
    EXPECT_EQ(d.partials.size(), 2u);
}

TEST(SessionPackets, AssemblyStaysWithin32MiB) {
    // Chunks of 60,000 bytes (a peer may send them): older partial messages
    // give way, and one message that alone would pass the cap goes.
    ChunkAssembly a;
    const Bytes fat(60000, 0xAB);
    feed(a, chunk(2, 1, 0, 2, fat));
    for (std::uint16_t i = 0; i < 600; ++i)
        feed(a, chunk(2, 2, i, 38000, fat));
    EXPECT_LE(a.bytes, sessionMessageByteCap);
    EXPECT_FALSE(a.partials.contains(1));
    EXPECT_LT(a.partials.at(2).chunks.size(), 600u);

    std::uint32_t counter = 0;
    const Bytes tooLong(sessionMessageByteCap + 1, 0);
    EXPECT_EQ(errorOf([&] { packets(2, tooLong, counter); }),
              "map editor session: a message of 33554433 bytes is too long to send");
    EXPECT_EQ(counter, 0u);
}

TEST(PackedBytes, StoredOrCompressedAndCheckedOnUnpacking) {
    const Bytes small(256, 'a');
    EXPECT_EQ(packBytes(small.data(), small.size())[0], 0);
    Bytes noise(257);
    std::uint32_t s = 1;
    for (auto& b : noise) {
        s = s * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(s >> 24);
    }
    const Bytes storedNoise = packBytes(noise.data(), noise.size());
    EXPECT_EQ(storedNoise[0], 0);
    EXPECT_EQ(storedNoise.size(), 5u + 257u);
    const Bytes text(4000, 'z');
    const Bytes packed = packBytes(text.data(), text.size());
    EXPECT_EQ(packed[0], 1);
    EXPECT_LT(packed.size(), 100u);
    for (const Bytes& blob : {small, noise, text, Bytes{}}) {
        const Bytes p = packBytes(blob.data(), blob.size());
        EXPECT_EQ(unpackBytes(p.data(), p.size()), blob);
    }

    const std::pair<Bytes, std::string> refused[] = {
        {{0, 3, 0, 0, 0, 1, 2}, "map editor session: bad packed bytes"},
        {{2, 0, 0, 0, 0}, "map editor session: bad packed bytes"},
        {{2, 0xFF, 0xFF, 0xFF, 0xFF}, "map editor session: bad packed bytes"},
        {{0, 0, 0}, "map editor session packed bytes: unexpected end of data (need 4 bytes, have 2) at offset 1"},
        {{1, 1, 0, 0, 2}, "map editor session: packed bytes of 33554433 bytes are too large"},
    };
    for (const auto& [bytes, text2] : refused)
        EXPECT_EQ(errorOf([&] { unpackBytes(bytes.data(), bytes.size()); }), text2);
    const Bytes over = {1, 1, 0, 0x40, 0, 9};
    EXPECT_EQ(errorOf([&] { unpackBytes(over.data(), over.size(), 4u << 20); }),
              "map editor session: packed bytes of 4194305 bytes are too large");
}

TEST(PackedBytes, MessageEndAndCountedBytes) {
    const Bytes b = {2, 0, 0, 0, 7, 8, 9};
    qor::ByteReader r(b);
    EXPECT_EQ(readBytes32(r), (Bytes{7, 8}));
    EXPECT_EQ(errorOf([&] { expectMessageEnd(r); }), "map editor session: bytes left over in a message");
    r.u8();
    EXPECT_NO_THROW(expectMessageEnd(r));
}

} // namespace

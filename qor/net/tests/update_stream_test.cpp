#include "qor/net/update_stream.h"

#include "qor/core/format_error.h"
#include "qor/net/game_messages.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace qor::net {
namespace {

// The host's alias of an object by the rule, slot by slot: the walk from the
// id's low byte (0 and 255 start at 1) up to 254 and round from 1; the first
// slot holding the object decides, its slot when it has not expired.
std::optional<std::uint8_t> findAlias(const AliasTable& table, std::uint16_t id, std::uint16_t type,
                                      std::uint32_t frame) {
    int start = id & 0xFF;
    if (start == 0 || start == 255)
        start = 1;
    int slot = start;
    do {
        const AliasEntry& e = table[static_cast<std::size_t>(slot)];
        if (e.id == id && e.type == type)
            return e.expiry >= frame ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(slot)) : std::nullopt;
        if (++slot == 255)
            slot = 1;
    } while (slot != start);
    return std::nullopt;
}

using Bytes = std::vector<std::uint8_t>;

std::optional<std::uint32_t> flagsOfKind(std::uint8_t kind) {
    if (kind == 0x30)
        return kClassComplex;
    if (kind == 0xC3)
        return kClassComplex | kClassPlayer;
    return 0u;
}

TypeFlagsFn allSimple() {
    return [](std::uint16_t, std::uint16_t) -> std::optional<std::uint32_t> { return 0u; };
}

std::string failureOf(const Bytes& bytes) {
    AliasTable table{};
    try {
        readUpdateStream(bytes.data(), bytes.size(), table, 10, allSimple());
    } catch (const FormatError& e) {
        return e.what();
    }
    return {};
}

TEST(UpdateStream, FacingCodes) {
    EXPECT_EQ(directionStep(32), (DirectionStep{1, 1}));
    EXPECT_EQ(facingCode(32), 0x70); // (1, 1)
    EXPECT_EQ(directionStep(192), (DirectionStep{0, -1}));
    EXPECT_EQ(facingCode(192), 0x10); // (0, -1)
    EXPECT_EQ(facingCode(128), 0x30); // (-1, 0)
    EXPECT_EQ(facingCode(0), 0x40);   // (1, 0)
    EXPECT_EQ(facingCode(64), 0x60);  // (0, 1)
    EXPECT_EQ(facingCode(160), 0x00); // (-1, -1)
    for (int d = 0; d < 256; ++d)
        EXPECT_EQ(facingCode(static_cast<std::uint8_t>(d)) & 0x8F, 0) << d;
}

TEST(UpdateStream, HeaderAlone) {
    AliasTable host{};
    host[7] = {0x0107, 0x22, 100};
    const StreamEntry header{0xC3, 0x0107, 0x22, 101, 200, 0x35, 0xFF, 9};
    Bytes out;
    writeUpdateStream(out, header, {}, host, 50, 1000);
    EXPECT_EQ(out, (Bytes{0xA4, 7, 100, 0, 200, 0, 0x35, 9, 0, 0, 0}));

    AliasTable client = host;
    UpdateStream read = readUpdateStream(out.data(), out.size(), client, 50, allSimple());
    EXPECT_TRUE(read.records.empty());
    EXPECT_EQ(read.length, 11u);
    EXPECT_EQ(read.header.id, 0x0107);
    EXPECT_EQ(read.header.x, 100);
    EXPECT_EQ(read.header.playerState, 9);

    read = readUpdateStream(out.data(), 8, client, 50, allSimple());
    EXPECT_EQ(read.length, 8u);
    EXPECT_FALSE(read.stopped);
}

TEST(UpdateStream, RelativeAndAbsoluteSteps) {
    AliasTable host{};
    const StreamEntry header{0xC3, 1, 2, 101, 200, 0, 0xFF, 0};
    const std::vector<StreamEntry> entries = {{0x2F, 300, 5, 150, 210}};
    Bytes out;
    writeUpdateStream(out, header, entries, host, 0, 1000);
    // header with its ids, then 255 and the ids, then the steps 50 and 10
    const Bytes expected{0xA4, 255, 1, 0, 2, 0, 100, 0, 200, 0, 0, 0, 255, 0x2C, 0x01, 5, 0, 50, 10, 0, 0, 0};
    EXPECT_EQ(out, expected);

    // 127 away in x costs 2 and goes absolute; 126 away costs 1.
    Bytes far;
    writeUpdateStream(far, header, std::vector<StreamEntry>{{0x2F, 300, 5, 227, 200}}, host, 0, 1000);
    EXPECT_EQ(far[12], 0x00);
    EXPECT_EQ(far.size(), 12u + 1 + 5 + 4 + 3);
    Bytes near;
    writeUpdateStream(near, header, std::vector<StreamEntry>{{0x2F, 300, 5, 226, 200}}, host, 0, 1000);
    EXPECT_EQ(near[12], 255);
    EXPECT_EQ(near.size(), 12u + 5 + 2 + 3);
}

TEST(UpdateStream, LimitBudgetAndOrder) {
    AliasTable host{};
    const StreamEntry header{0xC3, 1, 2, 100, 100, 0, 0xFF, 0};
    std::vector<bool> sent, scratch;
    Bytes out;
    const std::vector<StreamEntry> withFar = {{0x2F, 10, 1, 6001, 100}, {0x2F, 11, 1, 110, 100}};
    writeUpdateStream(out, header, withFar, host, 0, 1000, sent, scratch);
    EXPECT_EQ(sent, (std::vector<bool>{false, true}));

    // The header with known alias is 8 bytes; header + 10 leaves no room.
    host[1] = {1, 2, 100};
    out.clear();
    writeUpdateStream(out, header, std::vector<StreamEntry>{{0x2F, 11, 1, 110, 100}}, host, 0, 8 + 10, sent, scratch);
    EXPECT_EQ(sent, (std::vector<bool>{false}));
    EXPECT_EQ(out.size(), 11u);
    out.clear();
    writeUpdateStream(out, header, std::vector<StreamEntry>{{0x2F, 11, 1, 110, 100}}, host, 0, 8 + 11, sent, scratch);
    EXPECT_EQ(sent, (std::vector<bool>{true}));

    // Two entries of the same cost: the earlier first.
    out.clear();
    host[20] = {20, 1, 100};
    host[21] = {21, 1, 100};
    writeUpdateStream(out, header, std::vector<StreamEntry>{{0x2F, 21, 1, 90, 100}, {0x2F, 20, 1, 110, 100}}, host, 0,
                      1000);
    EXPECT_EQ(out[8], 21);

    // An entry 4064 away is never chosen unless a written one brings it near.
    out.clear();
    writeUpdateStream(out, header, std::vector<StreamEntry>{{0x2F, 20, 1, 4164, 100}}, host, 0, 1000, sent, scratch);
    EXPECT_EQ(sent, (std::vector<bool>{false}));
    writeUpdateStream(out, header, std::vector<StreamEntry>{{0x2F, 20, 1, 4164, 100}, {0x2F, 21, 1, 2100, 100}}, host,
                      0, 1000, sent, scratch);
    EXPECT_EQ(sent, (std::vector<bool>{true, true}));
}

TEST(UpdateStream, ExpiredAliasesAreRenewed) {
    AliasTable host{};
    host[5] = {5, 9, 99}; // expired in the previous frame
    AliasTable client = host;
    const StreamEntry header{0xC3, 5, 9, 100, 100, 0, 0xFF, 0};
    Bytes out;
    writeUpdateStream(out, header, {}, host, 100, 1000);
    EXPECT_EQ(out[1], 255);
    UpdateStream read = readUpdateStream(out.data(), out.size(), client, 100, allSimple());
    ASSERT_EQ(read.assignments.size(), 1u);
    EXPECT_EQ(read.assignments[0].slot, 5); // the same slot, holding the same ids
    EXPECT_EQ(read.assignments[0].expiry, 0xFFFFFFFFu);

    // A slot held by another object that expired before is taken first.
    AliasTable other{};
    for (auto& e : other)
        e = {999, 1, 1000};
    other[40] = {777, 1, 5};
    other[41] = {0x0128, 3, 5}; // its walk starts at 40, the id's low byte
    EXPECT_EQ(findOrFreeAlias(other, 0x0128, 3, 50), 40);
    EXPECT_EQ(findOrFreeAlias(other, 0x0128, 3, 5), 41);
    EXPECT_EQ(findAlias(other, 0x0128, 3, 5), 41);
    EXPECT_EQ(findAlias(other, 0x0128, 3, 6), std::nullopt);
    EXPECT_EQ(findAlias(other, 0x0129, 3, 6), std::nullopt);
    EXPECT_EQ(findOrFreeAlias(other, 0x0129, 3, 6), 41);
    EXPECT_EQ(findOrFreeAlias(other, 0x0129, 3, 1), std::nullopt); // every slot in use
}

// A full table stays full for the rest of a stream: objects without an
// alias get none, and an object that holds slots renews the first one its
// walk meets, wherever it comes in the stream.
TEST(UpdateStream, AFullTableRenewsOnlyTheObjectsItHolds) {
    AliasTable client{};
    for (std::size_t slot = 1; slot <= 254; ++slot)
        client[slot] = {static_cast<std::uint16_t>(1000 + slot), 5, 100};
    client[30] = {0x0107, 5, 100}; // 0x0107 also holds slot 30; its walk meets 7 first
    client[7] = {0x0107, 5, 100};
    const StreamEntry header{0xC3, 1, 2, 100, 100, 0, 0xFF, 0};
    const std::vector<StreamEntry> entries = {
        {0x2F, 5000, 5, 110, 100}, {0x2F, 0x0107, 5, 120, 100}, {0x2F, 5001, 5, 130, 100}, {0x2F, 1040, 5, 140, 100}};
    Bytes out;
    writeUpdateStream(out, header, entries, AliasTable{}, 50, 1000);
    AliasTable before = client;
    const UpdateStream read = readUpdateStream(out.data(), out.size(), client, 50, allSimple());
    ASSERT_EQ(read.records.size(), 4u);
    EXPECT_EQ(read.header.slot, kNoAlias);
    std::map<std::uint16_t, std::uint8_t> slotOf;
    for (const StreamRecord& r : read.records)
        slotOf[r.id] = r.slot;
    EXPECT_EQ(slotOf,
              (std::map<std::uint16_t, std::uint8_t>{{5000, kNoAlias}, {0x0107, 7}, {5001, kNoAlias}, {1040, 40}}));
    EXPECT_EQ(read.assignments, (std::vector<AliasAssignment>{{7, 0x0107, 5, 110}, {40, 1040, 5, 110}}));
    before[7].expiry = before[40].expiry = 110;
    EXPECT_EQ(client, before);
}

TEST(UpdateStream, ReaderStopsAndFails) {
    // A record whose type is unknown stops the reading; it is last.
    AliasTable host{};
    Bytes out;
    writeUpdateStream(out, {0xC3, 1, 2, 100, 100, 0, 0xFF, 0},
                      std::vector<StreamEntry>{{0x2F, 10, 7, 110, 100}, {0x30, 11, 8, 120, 100, 0x10, 0xFF, 0}}, host,
                      1, 1000);
    AliasTable client{};
    UpdateStream read = readUpdateStream(out.data(), out.size(), client, 1,
                                         [](std::uint16_t, std::uint16_t type) -> std::optional<std::uint32_t> {
                                             return type == 7 ? std::optional<std::uint32_t>(0) : std::nullopt;
                                         });
    EXPECT_TRUE(read.stopped);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[1].id, 11);
    EXPECT_EQ(read.assignments.size(), 3u);

    EXPECT_EQ(failureOf({}), "update stream: truncated at offset 0");
    EXPECT_EQ(failureOf({0xA4}), "update stream: truncated at offset 1");
    EXPECT_EQ(failureOf({0xA5}), "update stream: wrong opcode");
    // Cut inside a relative step.
    Bytes cut(out.begin(), out.begin() + 18);
    EXPECT_EQ(failureOf(cut), "update stream: truncated at offset 18");
    // An absolute record for slot 0 starts its position with the third byte.
    Bytes zero{0xA4, 1, 100, 0, 100, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00};
    AliasTable table{};
    table[1] = {1, 2, 100};
    read = readUpdateStream(zero.data(), zero.size(), table, 0, allSimple());
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].slot, 0);
    EXPECT_EQ(read.records[0].x, 16);
    EXPECT_EQ(read.records[0].y, 32);
    // A position outside the world stops it too.
    Bytes outside{0xA4, 1, 100, 0, 100, 0, 0, 0, 0x00, 0x01, 0xFF, 0xFF, 0x20, 0x00};
    read = readUpdateStream(outside.data(), outside.size(), table, 0, allSimple());
    EXPECT_TRUE(read.stopped);
    EXPECT_EQ(read.records.back().x, -1);
}

// The writer as its rule says, scanning every remaining entry each step: the
// writer's grid must choose exactly as it does.
void referenceWrite(std::vector<std::uint8_t>& out, const StreamEntry& header, const std::vector<StreamEntry>& entries,
                    const AliasTable& aliases, std::uint32_t frame, std::size_t budget, std::vector<bool>& sent) {
    const std::size_t start = out.size();
    auto put16 = [&](int v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto alias = [&](const StreamEntry& e) {
        if (auto slot = findAlias(aliases, e.id, e.type, frame)) {
            out.push_back(*slot);
        } else {
            out.push_back(255);
            put16(e.id);
            put16(e.type);
        }
    };
    auto state = [&](const StreamEntry& e) {
        out.push_back(static_cast<std::uint8_t>(e.extra != 0xFF ? e.state | 0x80 : e.state));
        if (e.extra != 0xFF)
            out.push_back(e.extra);
    };
    sent.assign(entries.size(), false);
    std::vector<bool> marked(entries.size(), false);
    out.push_back(0xA4);
    alias(header);
    int px = header.x & ~1, py = header.y & ~1;
    put16(px);
    put16(py);
    state(header);
    out.push_back(header.playerState);
    for (;;) {
        std::size_t best = entries.size();
        int bestCost = 33;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (marked[i])
                continue;
            const int cost = std::max(std::abs(entries[i].x - px), std::abs(entries[i].y - py)) / 127 + 1;
            if (cost < bestCost) {
                best = i;
                bestCost = cost;
                if (cost == 1)
                    break;
            }
        }
        if (best == entries.size() || out.size() - start + (bestCost == 1 ? 11 : 13) > budget)
            break;
        const StreamEntry& e = entries[best];
        marked[best] = true;
        if (e.x > 6000 || e.y > 6000)
            continue;
        sent[best] = true;
        if (bestCost != 1)
            out.push_back(0);
        alias(e);
        if (bestCost == 1) {
            out.push_back(static_cast<std::uint8_t>(e.x - px));
            out.push_back(static_cast<std::uint8_t>(e.y - py));
        } else {
            put16(e.x);
            put16(e.y);
        }
        px = e.x;
        py = e.y;
        if (e.kind != 0x2F) {
            state(e);
            if (e.kind == 0xC3)
                out.push_back(e.playerState);
        }
    }
    out.insert(out.end(), 3, 0);
}

TEST(UpdateStream, WriterChoosesAsItsRuleSays) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        const std::size_t count = rng() % 600;
        // Clusters, scattered objects, some far beyond the limit.
        std::vector<StreamEntry> entries(count);
        const int spread = 50 + static_cast<int>(rng() % 3000);
        const int cx = static_cast<int>(rng() % 6000), cy = static_cast<int>(rng() % 6000);
        for (std::size_t i = 0; i < count; ++i) {
            StreamEntry& e = entries[i];
            e.id = static_cast<std::uint16_t>(i + 2);
            e.type = static_cast<std::uint16_t>(rng() % 4);
            e.kind = rng() % 2 ? 0x2F : 0xC3;
            const bool far = rng() % 20 == 0;
            e.x = static_cast<std::uint16_t>(far ? rng() % 65536
                                                 : std::clamp(cx + int(rng() % spread) - spread / 2, 0, 6100));
            e.y = static_cast<std::uint16_t>(far ? rng() % 8000
                                                 : std::clamp(cy + int(rng() % spread) - spread / 2, 0, 6100));
            e.extra = rng() % 2 ? 0xFF : 1;
        }
        AliasTable aliases{};
        for (int k = 0; k < 100; ++k)
            aliases[1 + rng() % 254] = {static_cast<std::uint16_t>(2 + rng() % 600),
                                        static_cast<std::uint16_t>(rng() % 4), 50};
        const StreamEntry header{0xC3, 1,    1, static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy),
                                 0,    0xFF, 0};
        const std::size_t budget = rng() % 3 == 0 ? 100000 : rng() % 4000;
        Bytes expected, actual;
        std::vector<bool> expectedSent, sent, scratch;
        referenceWrite(expected, header, entries, aliases, 40, budget, expectedSent);
        writeUpdateStream(actual, header, entries, aliases, 40, budget, sent, scratch);
        ASSERT_EQ(actual, expected) << round;
        ASSERT_EQ(sent, expectedSent) << round;
    }
}

// Tables where one object fills runs of neighbouring slots, some expired,
// some across the slot its walk starts at, and unused slots (all zero) in
// runs: the writer still names the slot the walk meets first, and no alias
// when that one has expired. Header and entries include id 0 at frame 0.
TEST(UpdateStream, WriterFindsTheFirstSlotOfRepeatedAliases) {
    std::mt19937 rng(29);
    for (int round = 0; round < 300; ++round) {
        AliasTable aliases{};
        std::vector<StreamEntry> entries;
        const std::uint32_t frame = round % 10 == 0 ? 0 : 40;
        for (int run = 0; run < 12; ++run) {
            const auto id = static_cast<std::uint16_t>(rng() % 3 == 0 ? 0 : rng() % 600);
            const auto type = static_cast<std::uint16_t>(id == 0 ? 0 : rng() % 3);
            // Runs start near the id's own start slot half the time.
            const int start = static_cast<int>(rng() % 2 ? (id & 0xFF) : 1 + rng() % 254);
            const int length = 1 + static_cast<int>(rng() % 6);
            for (int k = 0; k < length; ++k) {
                int slot = start - 2 + k;
                slot = ((slot - 1) % 254 + 254) % 254 + 1;
                aliases[static_cast<std::size_t>(slot)] = {id, type, rng() % 3 == 0 ? 10u : 50u};
            }
            StreamEntry e;
            e.id = id;
            e.type = type;
            e.x = static_cast<std::uint16_t>(1000 + rng() % 400);
            e.y = static_cast<std::uint16_t>(1000 + rng() % 400);
            entries.push_back(e);
        }
        const StreamEntry header{0xC3, entries[0].id, entries[0].type, 1200, 1200, 0, 0xFF, 0};
        Bytes expected, actual;
        std::vector<bool> expectedSent, sent, scratch;
        referenceWrite(expected, header, entries, aliases, frame, 100000, expectedSent);
        writeUpdateStream(actual, header, entries, aliases, frame, 100000, sent, scratch);
        ASSERT_EQ(actual, expected) << round;
        ASSERT_EQ(sent, expectedSent) << round;
    }
}

// Host and client, with the client's assignments fed back as MSG_NEW_ALIAS,
// agree on every object written over many frames of random worlds.
TEST(UpdateStream, WriterAndReaderAgreeOverRandomWorlds) {
    std::mt19937 rng(104);
    AliasTable host{};
    AliasTable client{};
    std::uint32_t frame = 1;
    std::vector<bool> sent, scratch;
    for (int round = 0; round < 60; ++round) {
        frame += 1 + rng() % 40; // aliases expire between some rounds
        const std::size_t count = rng() % 2001;
        std::map<std::uint16_t, StreamEntry> world;
        while (world.size() < count) {
            StreamEntry e;
            e.id = static_cast<std::uint16_t>(2 + rng() % 3000);
            e.type = static_cast<std::uint16_t>(e.id % 97);
            const int k = static_cast<int>(rng() % 3);
            e.kind = k == 0 ? 0x2F : (k == 1 ? 0x30 : 0xC3);
            e.x = static_cast<std::uint16_t>(rng() % 6100);
            e.y = static_cast<std::uint16_t>(rng() % 6000);
            e.state = static_cast<std::uint8_t>(rng() & 0x7F);
            e.extra = rng() % 2 ? 0xFF : static_cast<std::uint8_t>(rng());
            e.playerState = static_cast<std::uint8_t>(rng());
            world[e.id] = e;
        }
        std::vector<StreamEntry> entries;
        for (auto& [id, e] : world)
            entries.push_back(e);
        std::shuffle(entries.begin(), entries.end(), rng);
        const StreamEntry header{
            0xC3, 1,    1, static_cast<std::uint16_t>(rng() % 6000), static_cast<std::uint16_t>(rng() % 6000),
            0x20, 0xFF, 3};
        const std::size_t budget = rng() % 2 ? 100000 : rng() % 3000;
        Bytes out{0x27, 0x01, 0x00}; // a message before the stream
        writeUpdateStream(out, header, entries, host, frame, budget, sent, scratch);
        ASSERT_LE(out.size() - 3, std::max<std::size_t>(budget, 8 + 4 + 3));

        UpdateStream read = readUpdateStream(out.data() + 3, out.size() - 3, client, frame,
                                             [&](std::uint16_t id, std::uint16_t) -> std::optional<std::uint32_t> {
                                                 if (id == 1)
                                                     return kClassComplex | kClassPlayer;
                                                 auto it = world.find(id);
                                                 if (it == world.end())
                                                     return std::nullopt;
                                                 return flagsOfKind(it->second.kind);
                                             });
        ASSERT_FALSE(read.stopped);
        EXPECT_EQ(read.length, out.size() - 3);
        EXPECT_EQ(read.header.id, 1);
        EXPECT_EQ(read.header.x, header.x & ~1);
        std::set<std::uint16_t> seen;
        for (const StreamRecord& r : read.records) {
            auto it = world.find(r.id);
            ASSERT_NE(it, world.end()) << r.id;
            const StreamEntry& e = it->second;
            EXPECT_EQ(r.type, e.type);
            EXPECT_EQ(r.x, e.x);
            EXPECT_EQ(r.y, e.y);
            EXPECT_EQ(r.hasState, e.kind != 0x2F);
            if (r.hasState) {
                EXPECT_EQ(r.state & 0x7F, e.state);
                EXPECT_EQ(r.hasExtra, e.extra != 0xFF);
                if (r.hasExtra) {
                    EXPECT_EQ(r.extra, e.extra);
                }
            }
            if (e.kind == 0xC3) {
                EXPECT_EQ(r.playerState, e.playerState);
            }
            EXPECT_TRUE(seen.insert(r.id).second);
        }
        std::size_t sentCount = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (sent[i]) {
                ++sentCount;
                EXPECT_TRUE(seen.contains(entries[i].id));
            }
            if (entries[i].x > 6000) {
                EXPECT_FALSE(sent[i]);
            }
        }
        EXPECT_EQ(sentCount, read.records.size());
        // The client's assignments reach the host as MSG_NEW_ALIAS.
        for (const AliasAssignment& a : read.assignments) {
            const Bytes message = encodeToBytes(NewAlias{a.slot, a.id, a.type, a.expiry});
            ByteReader r(message.data() + 1, message.size() - 1, "MSG_NEW_ALIAS");
            const NewAlias alias = decode<NewAlias>(r);
            host[alias.slot] = {alias.id, alias.type, alias.expiry};
        }
        EXPECT_EQ(host, client);
    }
}

} // namespace
} // namespace qor::net

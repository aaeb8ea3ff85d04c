// The wall record store against a sorted map of the same cells: the same
// records in the same (x, y) order whatever mix of grid and off-grid cells,
// inserts and erases made it, and records that stay put while others come
// and go.

#include "server/world/wall_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace qor::server {
namespace {

using Key = WallRecords::key_type;

// Each record carries its cell and a stamp, so a record found in the wrong
// cell, or overwritten by a later insertion, shows.
void stamp(WallCell& c, Key k, std::uint32_t n) {
    c.doorId = n;
    c.wait = static_cast<std::uint32_t>(k.first);
    c.timer = static_cast<std::uint32_t>(k.second);
}

void expectSame(const WallRecords& store, const std::map<Key, std::uint32_t>& model) {
    ASSERT_EQ(store.size(), model.size());
    ASSERT_EQ(store.empty(), model.empty());
    std::vector<std::pair<Key, std::uint32_t>> seen;
    for (const auto& [cell, record] : store) {
        EXPECT_EQ(record.wait, static_cast<std::uint32_t>(cell.first));
        EXPECT_EQ(record.timer, static_cast<std::uint32_t>(cell.second));
        seen.emplace_back(cell, record.doorId);
    }
    const std::vector<std::pair<Key, std::uint32_t>> expected(model.begin(), model.end());
    ASSERT_EQ(seen, expected);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(store.begin(), store.end())), model.size());
    for (const auto& [cell, n] : model) {
        const WallCell* c = store.find(cell.first, cell.second);
        ASSERT_NE(c, nullptr) << cell.first << "," << cell.second;
        EXPECT_EQ(c->doorId, n);
        if (WallRecords::onGridCell(cell.first, cell.second)) {
            const std::size_t i = WallRecords::gridIndex(cell.first, cell.second);
            EXPECT_TRUE(store.gridHas(i));
            EXPECT_EQ(store.gridRecord(i), c);
        }
    }
}

TEST(WallRecords, MatchesASortedMapThroughInsertsAndErases) {
    // Cells cluster at the grid's edges so that off-grid cells fall before,
    // between and after the grid's columns in the merged order.
    const std::vector<std::int32_t> coordinates = {-70000, -1, 0, 1, 2, 63, 64, 65, 127, 254, 255, 256, 257, 90000};
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::size_t> pick(0, coordinates.size() - 1);
    std::uniform_int_distribution<int> anywhere(0, 255);
    for (int round = 0; round < 20; ++round) {
        WallRecords store;
        std::map<Key, std::uint32_t> model;
        std::map<Key, const WallCell*> addresses;
        expectSame(store, model);
        EXPECT_EQ(store.find(0, 0), nullptr);
        EXPECT_FALSE(store.gridHas(0));
        for (std::uint32_t step = 1; step <= 3000; ++step) {
            const bool edge = step % 3 != 0;
            const Key k =
                edge ? Key{coordinates[pick(rng)], coordinates[pick(rng)]} : Key{anywhere(rng), anywhere(rng)};
            if (step % 4 == 0) {
                EXPECT_EQ(store.erase(k.first, k.second), model.erase(k) == 1);
                addresses.erase(k);
                EXPECT_EQ(store.find(k.first, k.second), nullptr);
                if (WallRecords::onGridCell(k.first, k.second)) {
                    EXPECT_FALSE(store.gridHas(WallRecords::gridIndex(k.first, k.second)));
                }
                continue;
            }
            auto [cell, made] = store.emplace(k.first, k.second);
            EXPECT_EQ(made, !model.contains(k));
            if (made) {
                // A made record is in the default state, even one reusing
                // the place of an erased record.
                EXPECT_EQ(cell->doorId, 0u);
                EXPECT_EQ(cell->state, 1);
                EXPECT_EQ(cell->listIndex, -1);
                stamp(*cell, k, step);
                model[k] = step;
                addresses[k] = cell;
            } else {
                EXPECT_EQ(addresses[k], cell) << "a record moved";
            }
            if (step % 500 == 0)
                expectSame(store, model);
        }
        expectSame(store, model);
        for (const auto& [k, address] : addresses)
            EXPECT_EQ(store.find(k.first, k.second), address);
    }
}

TEST(WallRecords, RecordsStayPutAcrossBlocksAndAMove) {
    WallRecords store;
    std::vector<std::pair<Key, WallCell*>> made;
    // Far more records than the first blocks hold.
    for (std::int32_t x = 0; x < 256; ++x)
        for (std::int32_t y = x % 2; y < 256; y += 2) {
            WallCell* c = store.emplace(x, y).first;
            stamp(*c, {x, y}, static_cast<std::uint32_t>(x * 256 + y));
            made.emplace_back(Key{x, y}, c);
        }
    store.emplace(-5, 3);
    WallRecords moved = std::move(store);
    ASSERT_EQ(moved.size(), made.size() + 1);
    for (const auto& [k, c] : made) {
        ASSERT_EQ(moved.find(k.first, k.second), c);
        ASSERT_EQ(c->doorId, static_cast<std::uint32_t>(k.first * 256 + k.second));
    }
    // Iteration starts with the off-grid cell, which sorts first.
    EXPECT_EQ(moved.begin()->first, (Key{-5, 3}));
    // Mutable iteration writes the records themselves.
    for (auto& [cell, record] : moved)
        record.broken = 1;
    EXPECT_EQ(made.front().second->broken, 1);
    EXPECT_EQ(moved.find(-5, 3)->broken, 1);
}

// The first cell with a record along a line, against a cell-by-cell look,
// for ranges either way that start, end and cross at word edges.
TEST(WallRecords, FirstCellAlongALineMatchesACellByCellLook) {
    WallRecords store;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> anywhere(0, 255);
    // Sparse cells, a full line and the grid's corners, then some erased.
    for (int i = 0; i < 900; ++i)
        store.emplace(anywhere(rng), anywhere(rng));
    for (std::int32_t c = 0; c < 256; ++c)
        store.emplace(200, c);
    for (auto [x, y] : {Key{0, 0}, Key{0, 255}, Key{255, 0}, Key{255, 255}, Key{63, 64}, Key{64, 63}})
        store.emplace(x, y);
    for (int i = 0; i < 300; ++i)
        store.erase(anywhere(rng), anywhere(rng));
    store.erase(200, 128);
    auto look = [&](bool alongY, std::int32_t line, std::int32_t from, std::int32_t to) {
        const std::int32_t step = to >= from ? 1 : -1;
        for (std::int32_t c = from;; c += step) {
            if (store.find(alongY ? line : c, alongY ? c : line))
                return c;
            if (c == to)
                return -1;
        }
    };
    // bitsAlongX: bit k for the cell from + k along x, for ranges under 64 cells.
    auto bits = [&](std::int32_t line, std::int32_t from, std::int32_t to) {
        std::uint64_t b = 0;
        for (std::int32_t c = from; c <= to; ++c)
            b |= static_cast<std::uint64_t>(store.find(c, line) != nullptr) << (c - from);
        return b;
    };
    auto checkBits = [&](std::int32_t line, std::int32_t from, std::int32_t to) {
        if (from <= to && to - from < 64) {
            ASSERT_EQ(store.bitsAlongX(line, from, to), bits(line, from, to)) << line << " " << from << " " << to;
        }
    };
    const std::vector<std::int32_t> ends = {0, 1, 62, 63, 64, 65, 127, 128, 191, 192, 254, 255};
    std::vector<std::int32_t> lines = {0, 63, 64, 200, 255};
    for (int i = 0; i < 20; ++i)
        lines.push_back(anywhere(rng));
    for (std::int32_t line : lines)
        for (std::int32_t from : ends)
            for (std::int32_t to : ends) {
                ASSERT_EQ(store.firstAlongY(line, from, to), look(true, line, from, to))
                    << line << " " << from << " " << to;
                ASSERT_EQ(store.firstAlongX(line, from, to), look(false, line, from, to))
                    << line << " " << from << " " << to;
                checkBits(line, from, to);
                checkBits(line, from, std::min(from + 63, 255));
            }
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t line = anywhere(rng), from = anywhere(rng), to = anywhere(rng);
        ASSERT_EQ(store.firstAlongY(line, from, to), look(true, line, from, to)) << line << " " << from << " " << to;
        ASSERT_EQ(store.firstAlongX(line, from, to), look(false, line, from, to)) << line << " " << from << " " << to;
        checkBits(line, from, std::min(255, from + to % 64));
    }
}

// A store moved from, or assigned over, holds nothing of what it held: no
// record, no presence bit.
TEST(WallRecords, AStoreMovedFromIsEmpty) {
    WallRecords store;
    store.emplace(3, 4);
    store.emplace(-2, 9);
    WallRecords moved(std::move(store));
    WallRecords assigned;
    assigned.emplace(10, 10);
    assigned = std::move(moved);
    for (const WallRecords* gone : {&store, &moved}) {
        EXPECT_TRUE(gone->empty());
        EXPECT_FALSE(gone->gridHas(WallRecords::gridIndex(3, 4)));
        EXPECT_EQ(gone->firstAlongY(3, 0, 255), -1);
        EXPECT_EQ(gone->begin(), gone->end());
    }
    EXPECT_EQ(assigned.size(), 2u);
    EXPECT_FALSE(assigned.gridHas(WallRecords::gridIndex(10, 10)));
    EXPECT_EQ(assigned.firstAlongX(4, 0, 255), 3);
    EXPECT_NE(assigned.find(-2, 9), nullptr);
    // A moved-from store takes records again.
    EXPECT_TRUE(store.emplace(3, 4).second);
    EXPECT_TRUE(store.gridHas(WallRecords::gridIndex(3, 4)));
}

} // namespace
} // namespace qor::server

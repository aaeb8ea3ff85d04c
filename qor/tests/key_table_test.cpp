#include "qor/key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qor/exe_sections.h"
#include "qor/key_table_search.h"
#include "testdata/test_key_table.h"

namespace {

qor::KeyTableProbe probeFor(std::span<const std::uint8_t, qor::kKeyTableSize> table) {
    const auto probe = qor::makeKeyTableProbe(qor::testdata::tinyThingBin(table), qor::testdata::tinyGameDataBin(table));
    EXPECT_TRUE(probe);
    return *probe;
}

TEST(KeyTableSearch, FindsTheTableAtAnyOffset) {
    const auto probe = probeFor(qor::testdata::testKeyTable());
    // Unaligned, 4-aligned, 16-aligned, at the very start and the very end.
    const std::size_t size = 20000;
    for (std::size_t offset : {std::size_t(7777), std::size_t(4100), std::size_t(8192), std::size_t(0),
                               size - qor::kKeyTableSize}) {
        SCOPED_TRACE(offset);
        const auto exe = qor::testdata::executableWithKeyTable(size, offset);
        const auto result = qor::findKeyTable(exe, probe, 3);
        EXPECT_EQ(result.offset, offset);
        EXPECT_TRUE(std::equal(exe.begin() + std::ptrdiff_t(offset),
                               exe.begin() + std::ptrdiff_t(offset + qor::kKeyTableSize),
                               qor::testdata::testKeyTable().begin()));
    }
}

TEST(KeyTableSearch, NotFoundWhereTheTableIsMissing) {
    const auto probe = probeFor(qor::testdata::testKeyTable());
    const auto exe = qor::testdata::executableWithKeyTable(30000, std::nullopt);
    const auto result = qor::findKeyTable(exe, probe, 4);
    EXPECT_FALSE(result.offset);
    // Every offset was tried.
    EXPECT_EQ(result.keysScheduled, exe.size() - qor::kKeyTableSize + 1);
    // Too small to hold a table at all.
    EXPECT_FALSE(qor::findKeyTable(std::span(exe).first(qor::kKeyTableSize - 1), probe).offset);
}

TEST(KeyTableSearch, TableWhoseThingKeyRepeatsInsidePadding) {
    // Key 7 all zero bytes, and zero padding before the table: every window
    // in the run has the same key 7 and passes that test; only the real one
    // also passes with key 8 (different at each offset).
    qor::KeyTable table;
    const auto base = qor::testdata::testKeyTable();
    std::copy(base.begin(), base.end(), table.begin());
    std::fill(table.begin() + 7 * 28, table.begin() + 7 * 28 + 56, 0);
    const std::size_t offset = 5003;
    auto exe = qor::testdata::executableWithKeyTable(12000, offset, table);
    std::fill(exe.begin() + 3001, exe.begin() + offset + 7 * 28, 0);
    const auto probe = probeFor(table);
    for (unsigned threads : {1u, 16u}) {
        const auto result = qor::findKeyTable(exe, probe, threads);
        EXPECT_EQ(result.offset, offset) << threads << " threads";
        EXPECT_LT(result.keysScheduled, 12000u - 1500u); // the run was not scheduled key by key
    }
}

TEST(KeyTableSearch, ProbeNeedsOneBlockOfEachFile) {
    const std::vector<std::uint8_t> seven(7), eight(8), twenty(24);
    EXPECT_FALSE(qor::makeKeyTableProbe(seven, eight));
    EXPECT_FALSE(qor::makeKeyTableProbe(eight, seven));
    EXPECT_EQ(qor::makeKeyTableProbe(eight, eight)->gameDataHead.size(), 8u);
    EXPECT_EQ(qor::makeKeyTableProbe(eight, twenty)->gameDataHead.size(), 16u);
}

TEST(KeyTableSearch, FitsOnlyTheRightTable) {
    const auto probe = probeFor(qor::testdata::testKeyTable());
    EXPECT_TRUE(qor::keyTableFits(qor::testdata::testKeyTable(), probe));
    qor::KeyTable other;
    const auto base = qor::testdata::testKeyTable();
    std::copy(base.begin(), base.end(), other.begin());
    other[8 * 28 + 40] ^= 1; // key 8 only
    EXPECT_FALSE(qor::keyTableFits(other, probe));
    std::copy(base.begin(), base.end(), other.begin());
    other[7 * 28] ^= 1; // key 7 only
    EXPECT_FALSE(qor::keyTableFits(other, probe));
}

} // namespace

namespace {

TEST(ExecutableSections, DataSectionsOfAWellFormedHeader) {
    std::vector<std::uint8_t> exe(0x8000, 0xAB);
    qor::testdata::writeExecutableHeaders(exe, {{0x400, 0x3000}}, {{0x5000, 0x6000}, {0x3000, 0x5000}, {0x7000, 0x9000}});
    const auto ranges = qor::initializedDataRanges(exe);
    // Sorted, touching ones merged, the last clipped to the file.
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].begin, 0x3000u);
    EXPECT_EQ(ranges[0].end, 0x6000u);
    EXPECT_EQ(ranges[1].begin, 0x7000u);
    EXPECT_EQ(ranges[1].end, 0x8000u);
}

TEST(ExecutableSections, AnythingMalformedGivesNoRanges) {
    std::vector<std::uint8_t> good(0x2000, 0);
    qor::testdata::writeExecutableHeaders(good, {}, {{0x1000, 0x2000}});
    ASSERT_EQ(qor::initializedDataRanges(good).size(), 1u);
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    } cases[] = {
        {"not MZ", 0, 'X'},
        {"PE header beyond the end", 0x3F, 0x7F},
        {"not PE", 0x41, 'X'},
        {"more sections than bytes", 0x47, 0xFF},
        {"optional header beyond the end", 0x55, 0xFF},
    };
    for (const Damage& d : cases) {
        auto exe = good;
        exe[d.at] = d.value;
        EXPECT_TRUE(qor::initializedDataRanges(exe).empty()) << d.what;
    }
    EXPECT_TRUE(qor::initializedDataRanges(std::span(good).first(0x30)).empty());
}

TEST(KeyTableSearch, DataSectionsAreSearchedFirstButNotOnly) {
    const auto probe = probeFor(qor::testdata::testKeyTable());
    const std::size_t size = 40000;
    // In the data section, unaligned: found before the code is looked at.
    auto exe = qor::testdata::executableWithKeyTable(size, 30001);
    qor::testdata::writeExecutableHeaders(exe, {{0x400, 28000}}, {{28000, 34000}});
    auto result = qor::findKeyTable(exe, probe, 4);
    EXPECT_EQ(result.offset, 30001u);
    EXPECT_LE(result.keysScheduled, 34000u - 28000u);
    // In the code section: still found.
    exe = qor::testdata::executableWithKeyTable(size, 9003);
    qor::testdata::writeExecutableHeaders(exe, {{0x400, 28000}}, {{28000, 34000}});
    result = qor::findKeyTable(exe, probe, 4);
    EXPECT_EQ(result.offset, 9003u);
}

} // namespace

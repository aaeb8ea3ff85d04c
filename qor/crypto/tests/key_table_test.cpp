#include "qor/crypto/key_table.h"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/crypto/exe_sections.h"
#include "qor/crypto/key_table_cache.h"
#include "qor/crypto/key_table_locator.h"
#include "qor/crypto/key_table_search.h"
#include "qor/crypto/tests/installed_key_table.h"
#include "testdata/test_key_table.h"

namespace {

qor::KeyTableProbe probeFor(std::span<const std::uint8_t, qor::kKeyTableSize> table) {
    const auto probe =
        qor::makeKeyTableProbe(qor::testdata::tinyThingBin(table), qor::testdata::tinyGameDataBin(table));
    EXPECT_TRUE(probe);
    return *probe;
}

TEST(KeyTableSearch, FindsTheTableAtAnyOffset) {
    const auto probe = probeFor(qor::testdata::testKeyTable());
    // Unaligned, 4-aligned, 16-aligned, at the very start and the very end.
    const std::size_t size = 20000;
    for (std::size_t offset :
         {std::size_t(7777), std::size_t(4100), std::size_t(8192), std::size_t(0), size - qor::kKeyTableSize}) {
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

// Code and text rarely look like a key: windows whose key 7 holds many
// distinct bytes are tried first, so a table behind a long stretch of code is
// found after few key schedules; one whose key 7 does not look random is
// still found after them.
TEST(KeyTableSearch, WindowsWithRandomLookingKeysFirst) {
    const std::size_t size = 100000;
    const std::size_t offset = size - 2000 + 3;
    const auto exe = qor::testdata::codeLikeExecutableWithKeyTable(size, offset);
    const auto result = qor::findKeyTable(exe, probeFor(qor::testdata::testKeyTable()), 4);
    EXPECT_EQ(result.offset, offset);
    EXPECT_LT(result.keysScheduled, size / 10);

    qor::KeyTable plain;
    const auto base = qor::testdata::testKeyTable();
    std::copy(base.begin(), base.end(), plain.begin());
    for (std::size_t i = 0; i < 56; ++i)
        plain[7 * 28 + i] = std::uint8_t('A' + i % 26);
    const std::size_t plainOffset = 20001;
    auto withPlain = qor::testdata::codeLikeExecutableWithKeyTable(30000, std::nullopt);
    std::copy(plain.begin(), plain.end(), withPlain.begin() + std::ptrdiff_t(plainOffset));
    EXPECT_EQ(qor::findKeyTable(withPlain, probeFor(plain), 4).offset, plainOffset);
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
    qor::testdata::writeExecutableHeaders(exe, {{0x400, 0x3000}},
                                          {{0x5000, 0x6000}, {0x3000, 0x5000}, {0x7000, 0x9000}});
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

namespace {

namespace fs = std::filesystem;

TEST(KeyTableCache, RoundTripAndDamage) {
    qor::KeyTableCacheEntry entry;
    entry.executableSize = 0x1'2345'6789ull;
    entry.executableCrc = 0xCAFEBABE;
    const auto table = qor::testdata::testKeyTable();
    std::copy(table.begin(), table.end(), entry.table.begin());
    const auto bytes = qor::encodeKeyTableCache(entry);
    ASSERT_EQ(bytes.size(), 920u);
    const auto back = qor::decodeKeyTableCache(bytes, "cache");
    EXPECT_EQ(back.executableSize, entry.executableSize);
    EXPECT_EQ(back.executableCrc, entry.executableCrc);
    EXPECT_EQ(back.table, entry.table);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases;
    auto damaged = [&](std::size_t at) {
        auto b = bytes;
        b[at] ^= 0x10;
        return b;
    };
    auto longer = bytes;
    longer.push_back(0);
    cases.push_back({"magic", damaged(0), "cache: not a key table cache at offset 0"});
    cases.push_back({"version", damaged(4), "cache: unknown version 17 at offset 8"});
    cases.push_back({"table byte", damaged(500), "cache: checksum does not match at offset 916"});
    cases.push_back({"cut short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1), ""});
    cases.push_back({"trailing byte", longer, ""});
    for (const Case& c : cases) {
        try {
            qor::decodeKeyTableCache(c.bytes, "cache");
            ADD_FAILURE() << c.what << " accepted";
        } catch (const qor::FormatError& e) {
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            }
        }
    }
}

// A game folder with a stand-in executable (letter case as an install on a
// case-blind system might have it) and a cache folder; keeps the process's
// installed table as it was.
class KeyTableLocator : public ::testing::Test {
protected:
    static constexpr std::size_t kSize = 24000;
    static constexpr std::size_t kOffset = 13001;

    void SetUp() override {
        saved_ = qor::test::installedKeyTable();
        savedNote_ = qor::test::keyTableSearchNote();
        root_ = fs::temp_directory_path() / ("qor-keytable-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        game_ = root_ / "game";
        cache_ = root_ / "cache/qor";
        fs::create_directories(game_);
        putExecutable(qor::testdata::executableWithKeyTable(kSize, kOffset));
        put("THING.BIN", qor::testdata::tinyThingBin());
        put("GameData.bin", qor::testdata::tinyGameDataBin());
        qor::clearKeyTable();
    }
    void TearDown() override {
        fs::remove_all(root_);
        if (saved_)
            qor::installKeyTable(*saved_);
        else
            qor::clearKeyTable();
        qor::setKeyTableSearchNote(savedNote_);
    }
    void put(const char* name, const std::vector<std::uint8_t>& bytes) {
        qor::writeFile(game_ / name, bytes.data(), bytes.size());
    }
    void putExecutable(const std::vector<std::uint8_t>& bytes) { put("Game.exe", bytes); }
    qor::KeyTableLoad load() {
        lines_.clear();
        return qor::loadStockKeyTable(
            game_, cache_, [this](const std::string& line) { lines_.push_back(line); }, 4);
    }
    bool installedIsTestTable() {
        const auto t = qor::test::installedKeyTable();
        const auto want = qor::testdata::testKeyTable();
        return t && std::equal(t->begin(), t->end(), want.begin());
    }

    std::optional<qor::KeyTable> saved_;
    std::string savedNote_;
    fs::path root_, game_, cache_;
    std::vector<std::string> lines_;
};

TEST_F(KeyTableLocator, SearchesOnceThenUsesTheCache) {
    auto result = load();
    EXPECT_TRUE(result.installed);
    EXPECT_FALSE(result.fromCache);
    EXPECT_EQ(result.offset, kOffset);
    EXPECT_TRUE(installedIsTestTable());
    EXPECT_EQ(lines_, std::vector<std::string>{"stock key table found in " + (game_ / "Game.exe").string() +
                                               " at offset 13001"});
    EXPECT_TRUE(fs::is_regular_file(cache_ / "stock_key_table.bin"));

    // The stock files now decipher.
    auto thing = qor::readFile(game_ / "thing.bin");
    qor::gameFileCipher(qor::kThingKey).decipher(thing.data(), thing.size());
    EXPECT_EQ(std::string(thing.begin(), thing.begin() + 4), "ROLF");

    qor::clearKeyTable();
    result = load();
    EXPECT_TRUE(result.installed);
    EXPECT_TRUE(result.fromCache);
    EXPECT_FALSE(result.offset);
    EXPECT_TRUE(installedIsTestTable());
    EXPECT_EQ(result.note, "taken from the cache " + (cache_ / "stock_key_table.bin").string() + " (made from " +
                               (game_ / "Game.exe").string() + ")");
}

TEST_F(KeyTableLocator, ChangedExecutableIsSearchedAgain) {
    ASSERT_TRUE(load().installed);
    putExecutable(qor::testdata::executableWithKeyTable(kSize, 2222, 7));
    const auto result = load();
    EXPECT_FALSE(result.fromCache);
    EXPECT_EQ(result.offset, 2222u);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0], "the key table cache " + (cache_ / "stock_key_table.bin").string() +
                             " belongs to another executable; searching again");
    // The cache now names the new executable.
    EXPECT_TRUE(load().fromCache);
}

TEST_F(KeyTableLocator, DamagedCacheIsIgnored) {
    ASSERT_TRUE(load().installed);
    const fs::path cacheFile = cache_ / "stock_key_table.bin";
    auto bytes = qor::readFile(cacheFile);
    bytes[100] ^= 1;
    qor::writeFile(cacheFile, bytes.data(), bytes.size());
    const auto result = load();
    EXPECT_TRUE(result.installed);
    EXPECT_FALSE(result.fromCache);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0],
              "ignoring the key table cache: " + cacheFile.string() + ": checksum does not match at offset 916");
    EXPECT_TRUE(installedIsTestTable());
}

TEST_F(KeyTableLocator, ExecutableWithoutTheTable) {
    putExecutable(qor::testdata::executableWithKeyTable(kSize, std::nullopt));
    const auto result = load();
    EXPECT_FALSE(result.installed);
    EXPECT_FALSE(qor::test::keyTableInstalled());
    const std::string note = "searched " + (game_ / "Game.exe").string() +
                             " (24000 bytes) and found no key table that deciphers " + (game_ / "THING.BIN").string() +
                             " and " + (game_ / "GameData.bin").string();
    EXPECT_EQ(result.note, note);
    EXPECT_EQ(lines_, std::vector<std::string>{"stock key table not found: " + note});
    EXPECT_FALSE(fs::exists(cache_ / "stock_key_table.bin"));
    try {
        qor::gameFileCipher(qor::kThingKey);
        ADD_FAILURE() << "a cipher without a table";
    } catch (const qor::KeyTableMissing& e) {
        EXPECT_EQ(std::string(e.what()), "stock key table not found: " + note);
    }
}

TEST_F(KeyTableLocator, AnExecutableLargerThanAnyRealOneIsNotSearched) {
    std::vector<std::uint8_t> huge = qor::testdata::executableWithKeyTable(kSize, kOffset);
    huge.resize(qor::kMaxGameExecutableBytes + 1, 0x5A);
    putExecutable(huge);
    const auto start = std::chrono::steady_clock::now();
    const auto result = load();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(result.installed);
    EXPECT_EQ(
        result.note.rfind("the game's executable could not be read: cannot read " + (game_ / "Game.exe").string(), 0),
        0u)
        << result.note;
}

TEST_F(KeyTableLocator, MissingFilesAreReportedNotThrown) {
    fs::remove(game_ / "Game.exe");
    auto result = load();
    EXPECT_FALSE(result.installed);
    EXPECT_EQ(result.note, "the game's executable could not be read: cannot open " + (game_ / "GAME.EXE").string() +
                               ": No such file or directory");
    putExecutable(qor::testdata::executableWithKeyTable(kSize, kOffset));
    fs::remove(game_ / "GameData.bin");
    result = load();
    EXPECT_FALSE(result.installed);
    EXPECT_EQ(result.note, "the files that confirm it could not be read: cannot open " +
                               (game_ / "gamedata.bin").string() + ": No such file or directory");
}

} // namespace

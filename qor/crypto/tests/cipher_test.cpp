#include "qor/crypto/cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qor/crypto/key_table.h"
#include "qor/crypto/tests/installed_key_table.h"
#include "testdata/test_key_table.h"

namespace {

std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The author's electronic-code-book test vectors.
constexpr Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(Blowfish, PublishedVectorsBothWays) {
    for (const Vector& v : kEcbVectors) {
        SCOPED_TRACE(std::string("key ") + v.key + " plain " + v.plain);
        const auto key = hex(v.key);
        const qor::Blowfish cipher(key.data(), key.size());
        auto block = hex(v.plain);
        cipher.encipherBlock(block.data());
        EXPECT_EQ(block, hex(v.cipher));
        cipher.decipherBlock(block.data());
        EXPECT_EQ(block, hex(v.plain));
    }
}

// The author's set-key vectors: plain FEDCBA9876543210 under the first n
// bytes of one long key, n = 1 to 24 (keys shorter and longer than the 18-word
// P-array's 72 bytes wrap differently).
TEST(Blowfish, KeyLengthsOneToTwentyFour) {
    const auto longKey = hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const char* expected[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
        "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
        "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
        "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    for (std::size_t n = 1; n <= longKey.size(); ++n) {
        SCOPED_TRACE("key length " + std::to_string(n));
        const qor::Blowfish cipher(longKey.data(), n);
        auto block = hex("FEDCBA9876543210");
        cipher.encipherBlock(block.data());
        EXPECT_EQ(block, hex(expected[n - 1]));
        cipher.decipherBlock(block.data());
        EXPECT_EQ(block, hex("FEDCBA9876543210"));
    }
}

TEST(Blowfish, DecipherInvertsEncipherForEveryKeyLength) {
    std::vector<std::uint8_t> key(56);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> plain(64);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 13 + 5);
    for (std::size_t n = 1; n <= 56; ++n) {
        SCOPED_TRACE("key length " + std::to_string(n));
        const qor::Blowfish cipher(key.data(), n);
        auto data = plain;
        cipher.encipher(data.data(), data.size());
        EXPECT_NE(data, plain);
        cipher.decipher(data.data(), data.size());
        EXPECT_EQ(data, plain);
    }
}

TEST(Blowfish, RejectsBadKeyLengths) {
    const std::vector<std::uint8_t> key(57, 0x42);
    for (std::size_t n : {std::size_t(0), std::size_t(57)}) {
        try {
            qor::Blowfish cipher(key.data(), n);
            ADD_FAILURE() << "key length " << n << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Blowfish: key must be 1 to 56 bytes");
        }
    }
}

TEST(Blowfish, PartialBlockIsRefusedAndUntouched) {
    const qor::Blowfish cipher("key", 3);
    const std::vector<std::uint8_t> original = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto data = original;
    for (bool encipher : {true, false}) {
        try {
            if (encipher)
                cipher.encipher(data.data(), data.size());
            else
                cipher.decipher(data.data(), data.size());
            ADD_FAILURE() << "12 bytes accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Blowfish: data size is not a multiple of the block size");
        }
        EXPECT_EQ(data, original);
    }
    cipher.encipher(nullptr, 0); // nothing to do
}

TEST(Blowfish, BlocksAreEncipheredAloneWithoutChaining) {
    const qor::Blowfish cipher("key", 3);
    std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8};
    cipher.encipher(data.data(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8, data.begin() + 8));
    EXPECT_NE(data[0] | data[1] | data[2], 0); // really changed
}

// Keeps whatever table the process had (other tests may rely on it).
class GameFileCipher : public ::testing::Test {
protected:
    void SetUp() override { saved_ = qor::test::installedKeyTable(); }
    void TearDown() override {
        if (saved_)
            qor::installKeyTable(*saved_);
        else
            qor::clearKeyTable();
    }
    std::optional<qor::KeyTable> saved_;
};

TEST_F(GameFileCipher, KeyIsCutFromTheInstalledTable) {
    qor::testdata::installTestKeyTable();
    const auto table = qor::testdata::testKeyTable();
    for (int index : {0, 7, 30}) {
        SCOPED_TRACE(index);
        const qor::Blowfish direct(table.data() + 28 * index, 56);
        std::uint8_t a[8] = {'R', 'O', 'L', 'F', 1, 0, 0, 0};
        std::uint8_t b[8] = {'R', 'O', 'L', 'F', 1, 0, 0, 0};
        qor::gameFileCipher(index).encipherBlock(a);
        direct.encipherBlock(b);
        EXPECT_TRUE(std::equal(a, a + 8, b));
    }
    // The fixture helper enciphers with the same keys.
    const std::vector<std::uint8_t> plain = {'t', 'e', 'x', 't', ' ', 'o', 'k', '\n'};
    auto enciphered = qor::testdata::encipherFile(qor::kGameDataKey, plain);
    qor::gameFileCipher(qor::kGameDataKey).decipher(enciphered.data(), enciphered.size());
    EXPECT_EQ(enciphered, plain);
}

TEST_F(GameFileCipher, IndexOutOfRange) {
    qor::testdata::installTestKeyTable();
    for (int index : {31, -1}) {
        try {
            qor::gameFileCipher(index);
            ADD_FAILURE() << index << " accepted";
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), "Qor key index out of range: " + std::to_string(index));
        }
    }
}

TEST_F(GameFileCipher, WithoutATableSaysWhereItWasLookedFor) {
    qor::clearKeyTable();
    qor::setKeyTableSearchNote("looked in /games/x/GAME.EXE: no match");
    try {
        qor::gameFileCipher(qor::kThingKey);
        ADD_FAILURE() << "no error without a table";
    } catch (const qor::KeyTableMissing& e) {
        EXPECT_STREQ(e.what(), "stock key table not found: looked in /games/x/GAME.EXE: no match");
    }
    // A bad index is still reported as such.
    EXPECT_THROW(qor::gameFileCipher(31), std::out_of_range);
}

// A table handed to the cipher is used as given, whatever the process has
// installed or not; only the default stands for the installed table.
TEST_F(GameFileCipher, AGivenTableIsUsedWhateverIsInstalled) {
    const auto given = qor::testdata::testKeyTable();
    qor::KeyTable other;
    std::transform(given.begin(), given.end(), other.begin(), [](std::uint8_t v) { return std::uint8_t(v ^ 0x5A); });
    auto blockOf = [](const qor::Blowfish& cipher) {
        std::array<std::uint8_t, 8> block = {'R', 'O', 'L', 'F', 1, 0, 0, 0};
        cipher.encipherBlock(block.data());
        return block;
    };
    const auto fromGiven = blockOf(qor::Blowfish(given.data() + 28 * qor::kThingKey, 56));
    const auto fromOther = blockOf(qor::Blowfish(other.data() + 28 * qor::kThingKey, 56));
    ASSERT_NE(fromGiven, fromOther);

    for (bool installOther : {false, true}) {
        SCOPED_TRACE(installOther ? "other table installed" : "no table installed");
        if (installOther)
            qor::installKeyTable(other);
        else
            qor::clearKeyTable();
        const qor::StockKeys keys(given);
        EXPECT_EQ(blockOf(qor::gameFileCipher(qor::kThingKey, keys)), fromGiven);
        EXPECT_EQ(blockOf(qor::gameFileCipher(qor::kThingKey, other)), fromOther);
        EXPECT_THROW(qor::gameFileCipher(31, keys), std::out_of_range);
        if (installOther)
            EXPECT_EQ(blockOf(qor::gameFileCipher(qor::kThingKey, {})), fromOther);
        else
            EXPECT_THROW(qor::gameFileCipher(qor::kThingKey, {}), qor::KeyTableMissing);
    }
}

TEST(TestKeyTable, EncipherFilePadsOnlyWhenAsked) {
    const std::vector<std::uint8_t> plain = {1, 2, 3};
    EXPECT_THROW(qor::testdata::encipherFile(qor::kMapKey, plain), std::invalid_argument);
    const auto padded = qor::testdata::encipherFile(qor::kMapKey, plain, true);
    ASSERT_EQ(padded.size(), 8u);
    const std::vector<std::uint8_t> expected = {1, 2, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(qor::testdata::decipherFile(qor::kMapKey, padded), expected);
}

} // namespace

namespace {

// Readers on other threads see either the old table or the new one whole,
// never a mix, while it is being replaced.
TEST_F(GameFileCipher, InstallingWhileOthersReadIsSafe) {
    qor::KeyTable a, b;
    const auto base = qor::testdata::testKeyTable();
    std::copy(base.begin(), base.end(), a.begin());
    std::transform(a.begin(), a.end(), b.begin(), [](std::uint8_t v) { return std::uint8_t(v ^ 0xFF); });
    qor::installKeyTable(a);
    auto keyOf = [](const qor::KeyTable& t) {
        qor::StockKey k;
        std::copy_n(t.begin() + 7 * 28, 56, k.begin());
        return k;
    };
    const qor::StockKey keyA = keyOf(a), keyB = keyOf(b);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const qor::StockKey k = qor::stockKey(7);
                if (k != keyA && k != keyB)
                    ++torn;
            }
        });
    for (int i = 0; i < 20000; ++i)
        qor::installKeyTable(i % 2 ? a : b);
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(torn, 0);
}

} // namespace

#include "qor/lobby/identity_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace qor::lobby {
namespace {

constexpr std::uint32_t kHostA = 0x7F000001;
constexpr std::uint32_t kHostB = 0xC0A80114;

class IdentityStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        folder = std::filesystem::temp_directory_path() / ("qor-identity-" + std::to_string(device()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    std::string fileText(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeText(const std::filesystem::path& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::filesystem::path folder;
};

TEST_F(IdentityStoreTest, ANewHostGetsOneLineAndTheSameBytesAfterARestart) {
    const auto path = folder / "qorcore_keys.txt";
    IdentityStore store(path);
    EXPECT_FALSE(loadIdentity(store, 0, kHostA)); // id 0 names no host
    const auto made = loadIdentity(store, 0x0123456789ABCDEFull, kHostA);
    ASSERT_TRUE(made);
    const std::string text = fileText(path);
    ASSERT_EQ(text.size(), kIdentityLineSize + 1);
    EXPECT_EQ(text.substr(0, 17), "0123456789abcdef ");
    EXPECT_EQ(text.substr(81), " 7f000001\n");
    EXPECT_EQ(text, identityLine(*made));
    // Owner only: the bytes are what this client shows its host.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(loadIdentity(store, 0x0123456789ABCDEFull, kHostA), made);
    IdentityStore again(path);
    EXPECT_EQ(loadIdentity(again, 0x0123456789ABCDEFull, kHostA), made);
    EXPECT_EQ(fileText(path), text);
}

TEST_F(IdentityStoreTest, AHostAtAnotherAddressIsNotGivenTheIdentity) {
    const auto path = folder / "qorcore_keys.txt";
    {
        IdentityStore store(path);
        ASSERT_TRUE(loadIdentity(store, 77, kHostA));
    }
    IdentityStore store(path);
    const auto other = loadIdentity(store, 77, kHostB);
    ASSERT_TRUE(other);
    EXPECT_NE(other->bytes, store.find(77, kHostA)->bytes);
    EXPECT_EQ(store.size(), 2u);
}

TEST_F(IdentityStoreTest, OneNewIdentityASessionAndABoundedFile) {
    const auto path = folder / "qorcore_keys.txt";
    IdentityStore store(path);
    ASSERT_TRUE(loadIdentity(store, 1, kHostA));
    EXPECT_FALSE(loadIdentity(store, 2, kHostA)); // a host announcing ever new ids
    EXPECT_TRUE(loadIdentity(store, 1, kHostA));  // the one made still comes back

    std::string full;
    for (std::size_t i = 0; i < kMaxIdentityLines; ++i)
        full += "damaged\n";
    writeText(path, full);
    IdentityStore crowded(path);
    EXPECT_FALSE(loadIdentity(crowded, 3, kHostA));
    EXPECT_EQ(std::filesystem::file_size(path), full.size());
}

TEST_F(IdentityStoreTest, DamagedLinesAreSkippedAndTheFirstLineWins) {
    const auto path = folder / "qorcore_keys.txt";
    const std::string bytesA(64, 'a'), bytesB(64, 'b');
    const std::string text = std::string("00000000000000AB ") + "AA" + std::string(62, 'a') +
                             " 7F000001\n" +                                            // upper case
                             "00000000000000ab " + bytesB + " 7f000001\n" +             // second line of an id
                             "0000000000000000 " + bytesB + " 7f000001\n" +             // id 0
                             "00000000000000cd " + bytesB.substr(1) + " 7f000001\n" +   // a short line
                             "00000000000000ce_" + bytesB + " 7f000001\n" +             // no space
                             "00000000000000cf " + bytesB.substr(2) + "zz 7f000001\n" + // bad pair
                             "00000000000000dx " + bytesB + " 7f000001\n" +             // bad id
                             "00000000000000ef " + bytesA + "\n" +                      // no address
                             "00000000000000f0 " + bytesB + " c0a80114\r\n";            // CR LF
    writeText(path, text);
    IdentityStore store(path);
    store.load();
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.lines(), 9u);
    const auto first = store.find(0xAB, kHostA);
    ASSERT_TRUE(first);
    for (std::uint8_t b : first->bytes)
        EXPECT_EQ(b, 0xAA);
    EXPECT_TRUE(store.find(0xF0, kHostB));
    EXPECT_FALSE(store.find(0xEF, 0));
    EXPECT_FALSE(store.find(0xCD, kHostA));
}

TEST_F(IdentityStoreTest, AMissingFolderIsMadeAndAnUnwritableFileGivesNone) {
    const auto nested = folder / "a" / "b" / "qorcore_keys.txt";
    IdentityStore store(nested);
    EXPECT_TRUE(loadIdentity(store, 5, kHostA));
    EXPECT_TRUE(std::filesystem::exists(nested));

    // A file that cannot be written (here a folder stands in its place).
    const auto blocked = folder / "blocked.txt";
    std::filesystem::create_directories(blocked);
    IdentityStore unwritable(blocked);
    EXPECT_FALSE(loadIdentity(unwritable, 9, kHostA));
    EXPECT_FALSE(unwritable.madeOne());
    std::filesystem::remove(blocked);
    EXPECT_TRUE(loadIdentity(unwritable, 9, kHostA)); // the next request tries again
}

} // namespace
} // namespace qor::lobby

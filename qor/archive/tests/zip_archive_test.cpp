#include "qor/archive/zip_archive.h"

#include "qor/core/crc32.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return qor::loadLe16(&b.at(at + 1) - 1);
}
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return qor::loadLe32(&b.at(at + 3) - 3);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    qor::storeLe32(&b.at(at + 3) - 3, v);
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    qor::storeLe16(&b.at(at + 1) - 1, v);
}

// Offset of the n-th central directory entry of an archive without comment.
std::size_t directoryEntry(const std::vector<std::uint8_t>& zip, int n) {
    std::size_t at = le32(zip, zip.size() - 22 + 16);
    for (int i = 0; i < n; ++i)
        at += 46 + le16(zip, at + 28) + le16(zip, at + 30) + le16(zip, at + 32);
    return at;
}

std::string readError(const std::vector<std::uint8_t>& zip) {
    std::string error;
    const auto entries = readZip(zip.data(), zip.size(), error);
    if (entries)
        return "(read " + std::to_string(entries->size()) + " entries)";
    return error;
}

std::string addError(ZipWriter& w, std::string_view name, std::string_view data = {}) {
    const auto bytes = bytesOf(data);
    try {
        w.add(name, bytes, 0, 0x0021);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(added)";
}

ZipWriter sampleArchive() {
    ZipWriter w;
    w.add("mod/", {}, 0, 0x0021);
    w.add("mod/a.txt", bytesOf("abc"), 0, 0x0021);
    w.add("mod/maps/", {}, 0, 0x0021);
    w.add("mod/maps/empty.map", {}, 0x6000, 0x5A21);
    w.add("mod/caf\xC3\xA9.txt", bytesOf("caf\xC3\xA9\n"), 0, 0x0021);
    std::vector<std::uint8_t> big(70000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    w.add("mod/big.bin", big, 0, 0x0021);
    return w;
}

TEST(ZipArchive, EmptyArchiveIsTheEndRecordAlone) {
    const auto zip = ZipWriter().finish();
    EXPECT_EQ(
        zip, (std::vector<std::uint8_t>{0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::string error;
    const auto entries = readZip(zip.data(), zip.size(), error);
    ASSERT_TRUE(entries) << error;
    EXPECT_TRUE(entries->empty());
}

TEST(ZipArchive, FolderAndFileLayout) {
    ZipWriter w;
    w.add("mod/", {}, 0, 0x0021);
    w.add("mod/a.txt", bytesOf("abc"), 0x1234, 0x0021);
    const auto zip = w.finish();

    // Local headers: the file's sits after the folder's 30 + 4 bytes.
    ASSERT_EQ(w.entries.size(), 2u);
    EXPECT_EQ(w.entries[1].offset, 34u);
    EXPECT_EQ(le32(zip, 34), 0x04034B50u);
    EXPECT_EQ(le16(zip, 34 + 4), 10);
    EXPECT_EQ(le16(zip, 34 + 6), 0);
    EXPECT_EQ(le16(zip, 34 + 10), 0x1234);
    EXPECT_EQ(le16(zip, 34 + 12), 0x0021);
    EXPECT_EQ(le32(zip, 34 + 14), crc32("abc", 3));
    EXPECT_EQ(le32(zip, 34 + 18), 3u);
    EXPECT_EQ(le32(zip, 34 + 22), 3u);
    EXPECT_EQ(std::string(zip.begin() + 64, zip.begin() + 73), "mod/a.txt");
    EXPECT_EQ(std::string(zip.begin() + 73, zip.begin() + 76), "abc");
    EXPECT_EQ(le32(zip, 14), 0u) << "a folder's CRC";

    // Central directory: folder attribute on the folder only, offsets kept.
    const std::size_t folder = directoryEntry(zip, 0), file = directoryEntry(zip, 1);
    EXPECT_EQ(folder, 76u);
    EXPECT_EQ(le16(zip, folder + 4), 20);
    EXPECT_EQ(le32(zip, folder + 38), 0x10u);
    EXPECT_EQ(le32(zip, file + 38), 0u);
    EXPECT_EQ(le32(zip, file + 42), 34u);

    // End record.
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(le16(zip, end + 8), 2);
    EXPECT_EQ(le16(zip, end + 10), 2);
    EXPECT_EQ(le32(zip, end + 12), end - 76);
    EXPECT_EQ(le32(zip, end + 16), 76u);

    // finish() leaves the writer as it was: more entries can follow.
    EXPECT_EQ(w.finish(), zip);
    w.add("mod/b.txt", bytesOf("b"), 0, 0x0021);
    std::string error;
    const auto entries = readZip(w.finish().data(), w.finish().size(), error);
    ASSERT_TRUE(entries) << error;
    EXPECT_EQ(entries->size(), 3u);
}

TEST(ZipArchive, NonAsciiNameIsMarkedUtf8InBothHeaders) {
    ZipWriter w;
    w.add("plain.txt", {}, 0, 0x0021);
    w.add("\xC3\xA9t\xC3\xA9.txt", {}, 0, 0x0021);
    const auto zip = w.finish();
    EXPECT_EQ(le16(zip, 6), 0);
    EXPECT_EQ(le16(zip, w.entries[1].offset + 6), 0x0800);
    EXPECT_EQ(le16(zip, directoryEntry(zip, 0) + 8), 0);
    EXPECT_EQ(le16(zip, directoryEntry(zip, 1) + 8), 0x0800);
}

TEST(ZipArchive, WriterRefusesBadEntriesAndChangesNothing) {
    ZipWriter w;
    w.add("mod/a.txt", bytesOf("abc"), 0, 0x0021);
    const auto before = w.finish();

    const std::string notRelative = " isn't a relative '/' path";
    const struct {
        std::string name;
        std::string data;
        std::string error;
    } cases[] = {
        {"mod/a.txt", "", "zip: \"mod/a.txt\" is there twice"},
        {"", "", "zip: \"\"" + notRelative},
        {"../x", "", "zip: \"../x\"" + notRelative},
        {"/x", "", "zip: \"/x\"" + notRelative},
        {"a\\b", "", "zip: \"a\\b\"" + notRelative},
        {"c:x", "", "zip: \"c:x\"" + notRelative},
        {std::string("a\0b", 3), "", "zip: \"" + std::string("a\0b", 3) + "\"" + notRelative},
        {"a//b", "", "zip: \"a//b\"" + notRelative},
        {"a/./b", "", "zip: \"a/./b\"" + notRelative},
        {"a/..", "", "zip: \"a/..\"" + notRelative},
        {"a//", "", "zip: \"a//\"" + notRelative},
        {"/", "", "zip: \"/\"" + notRelative},
        {std::string(65536, 'n'), "", "zip: \"" + std::string(65536, 'n') + "\"" + notRelative},
        {"mod/", "x", "zip: a folder's entry has no data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        // what() ends at a zero byte of the name.
        EXPECT_EQ(addError(w, c.name, c.data), std::string(c.error.c_str()));
    }
    EXPECT_EQ(w.finish(), before);
    EXPECT_EQ(w.entries.size(), 1u);

    // Names that look odd but are relative paths.
    for (const std::string& name : std::vector<std::string>{"a/", "...", "a/.b", "x/y/z", std::string(65535, 'n')})
        EXPECT_EQ(addError(w, name), "(added)") << name.substr(0, 20);
}

TEST(ZipArchive, WriterStopsAtTheEntryLimit) {
    ZipWriter w;
    for (int i = 0; i < 65535; ++i)
        w.add(std::to_string(i), {}, 0, 0x0021);
    const auto size = w.bytes.size();
    EXPECT_EQ(addError(w, "one more"), "zip: past the format's limits (no zip64 here)");
    EXPECT_EQ(w.bytes.size(), size);
    EXPECT_EQ(w.entries.size(), 65535u);
    const auto zip = w.finish();
    std::string error;
    const auto entries = readZip(zip.data(), zip.size(), error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 65535u);
    EXPECT_EQ(entries->back().name, "65534");
}

TEST(ZipArchive, ReadsBackWhatItWrote) {
    const ZipWriter w = sampleArchive();
    const auto zip = w.finish();
    std::string error;
    const auto entries = readZip(zip.data(), zip.size(), error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), w.entries.size());
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const auto& e = w.entries[i];
        EXPECT_EQ((*entries)[i].name, e.name);
        const auto data = std::vector<std::uint8_t>(w.bytes.begin() + e.offset + 30 + e.name.size(),
                                                    w.bytes.begin() + e.offset + 30 + e.name.size() + e.size);
        EXPECT_EQ((*entries)[i].data, data) << e.name;
    }
    EXPECT_EQ((*entries)[1].data, bytesOf("abc"));
}

// The archive as a file, handed to the system's unzip.
class ZipOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("unzip -v >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "unzip is not installed";
        dir_ = std::filesystem::temp_directory_path() / ("qor-zip-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }
    std::filesystem::path write(const std::vector<std::uint8_t>& zip) {
        const auto path = dir_ / "archive.zip";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(zip.data()), zip.size());
        return path;
    }
    // Exit status and output of a command.
    static std::pair<int, std::string> run(const std::string& command) {
        std::string out;
        FILE* p = ::popen((command + " 2>&1").c_str(), "r");
        if (!p)
            return {-1, out};
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        const int status = ::pclose(p);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
    std::filesystem::path dir_;
};

TEST_F(ZipOnDisk, UnzipListsAndTestsTheArchive) {
    const auto path = write(sampleArchive().finish());
    const auto [testStatus, testOut] = run("unzip -t '" + path.string() + "'");
    EXPECT_EQ(testStatus, 0) << testOut;
    EXPECT_NE(testOut.find("No errors detected"), std::string::npos) << testOut;
    EXPECT_NE(testOut.find("mod/big.bin"), std::string::npos) << testOut;

    const auto [listStatus, listOut] = run("unzip -Z1 '" + path.string() + "'");
    EXPECT_EQ(listStatus, 0) << listOut;
    // unzip may re-encode the non-ASCII name for a FAT-made archive, so only
    // the ASCII names are compared byte for byte.
    EXPECT_TRUE(listOut.starts_with("mod/\nmod/a.txt\nmod/maps/\nmod/maps/empty.map\nmod/caf")) << listOut;
    EXPECT_TRUE(listOut.ends_with(".txt\nmod/big.bin\n")) << listOut;

    const auto [catStatus, catOut] = run("unzip -p '" + path.string() + "' mod/a.txt");
    EXPECT_EQ(catStatus, 0);
    EXPECT_EQ(catOut, "abc");
}

TEST_F(ZipOnDisk, UnzipAndReaderCatchAFlippedByte) {
    const ZipWriter w = sampleArchive();
    auto zip = w.finish();
    const auto& a = w.entries[1];
    zip[a.offset + 30 + a.name.size() + 1] ^= 0x01;
    EXPECT_EQ(readError(zip), "mod/a.txt: its CRC doesn't match");
    const auto [status, out] = run("unzip -t '" + write(zip).string() + "'");
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("mod/a.txt"), std::string::npos) << out;
}

TEST(ZipArchive, ReaderTakesTheLastEndRecordWithinCommentReach) {
    const auto plain = sampleArchive().finish();

    // A comment of the longest length still leaves the end record in reach.
    auto commented = plain;
    put16(commented, commented.size() - 2, 65535);
    commented.resize(commented.size() + 65535, 'c');
    std::string error;
    auto entries = readZip(commented.data(), commented.size(), error);
    ASSERT_TRUE(entries) << error;
    EXPECT_EQ(entries->size(), 6u);

    // One byte further and it is out of reach.
    auto tooFar = commented;
    tooFar.push_back('c');
    EXPECT_EQ(readError(tooFar), "not a zip (no end record)");

    // A second end record inside the comment is the later one, and wins.
    auto twice = plain;
    put16(twice, twice.size() - 2, 22);
    const std::vector<std::uint8_t> emptyEnd = ZipWriter().finish();
    twice.insert(twice.end(), emptyEnd.begin(), emptyEnd.end());
    entries = readZip(twice.data(), twice.size(), error);
    ASSERT_TRUE(entries) << error;
    EXPECT_TRUE(entries->empty());
}

TEST(ZipArchive, ReaderRefusesDamagedArchives) {
    ZipWriter w;
    w.add("a.txt", bytesOf("hello"), 0, 0x0021);
    w.add("b.txt", bytesOf("world"), 0, 0x0021);
    const auto good = w.finish();
    const std::size_t end = good.size() - 22;
    const std::size_t second = directoryEntry(good, 1);

    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::string error;
    } cases[] = {
        {"too short", [](auto& z) { z.resize(21); }, "not a zip (no end record)"},
        {"no signature", [&](auto& z) { z[end] = 0; }, "not a zip (no end record)"},
        {"directory past the end record", [&](auto& z) { put32(z, end + 12, le32(z, end + 12) + 1); },
         "the central directory is outside the file"},
        {"directory offset huge", [&](auto& z) { put32(z, end + 16, 0xFFFFFFF0u); },
         "the central directory is outside the file"},
        {"more entries announced", [&](auto& z) { put16(z, end + 10, 3); }, "a central directory entry is cut short"},
        {"entry signature", [&](auto& z) { z[second] = 0; }, "a central directory entry is cut short"},
        {"name runs off the file", [&](auto& z) { put16(z, second + 28, 0xFFFF); },
         "a central directory entry is cut short"},
        {"deflated", [&](auto& z) { put16(z, second + 10, 8); }, "b.txt is compressed (only stored entries are read)"},
        {"sizes differ", [&](auto& z) { put32(z, second + 24, 6); },
         "b.txt is compressed (only stored entries are read)"},
        {"local header offset", [&](auto& z) { put32(z, second + 42, 0xFFFFFFFFu); },
         "b.txt: its local header is missing"},
        {"local header signature", [&](auto& z) { z[w.entries[1].offset] = 0; }, "b.txt: its local header is missing"},
        {"data size",
         [&](auto& z) {
             put32(z, second + 20, 0x7FFFFFFF);
             put32(z, second + 24, 0x7FFFFFFF);
         },
         "b.txt: its data is outside the file"},
        {"local extra field", [&](auto& z) { put16(z, w.entries[1].offset + 28, 0xFFFF); },
         "b.txt: its data is outside the file"},
        {"stored CRC", [&](auto& z) { z[second + 16] ^= 0x80; }, "b.txt: its CRC doesn't match"},
    };
    for (const auto& c : cases) {
        auto zip = good;
        c.damage(zip);
        EXPECT_EQ(readError(zip), c.error) << c.what;
    }
}

TEST(ZipArchive, ThrowingReaderGivesTheSameTextWithOffsetAndEntry) {
    ZipWriter w;
    w.add("a.txt", bytesOf("hello"), 0, 0x0021);
    w.add("b.txt", bytesOf("world"), 0, 0x0021);
    const auto good = w.finish();
    const std::size_t end = good.size() - 22;
    const std::size_t second = directoryEntry(good, 1);
    const std::size_t secondData = w.entries[1].offset + 30 + 5;

    const auto read = readZip(std::span<const std::uint8_t>(good));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].name, "b.txt");
    EXPECT_EQ(read[1].data, bytesOf("world"));

    using Kind = FormatContext::Kind;
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::optional<std::uint64_t> offset;
        std::vector<FormatContext> context;
    } cases[] = {
        {"too short", [](auto& z) { z.resize(21); }, std::nullopt, {}},
        {"directory past the end record", [&](auto& z) { put32(z, end + 12, le32(z, end + 12) + 1); }, end, {}},
        {"entry signature", [&](auto& z) { z[second] = 0; }, second, {{Kind::record, "entry", 1, ""}}},
        {"deflated", [&](auto& z) { put16(z, second + 10, 8); }, second, {{Kind::record, "entry", 1, "b.txt"}}},
        {"local header signature",
         [&](auto& z) { z[w.entries[1].offset] = 0; },
         second,
         {{Kind::record, "entry", 1, "b.txt"}}},
        {"local extra field",
         [&](auto& z) { put16(z, w.entries[1].offset + 28, 0xFFFF); },
         w.entries[1].offset,
         {{Kind::record, "entry", 1, "b.txt"}}},
        {"flipped data byte",
         [&](auto& z) { z[secondData + 2] ^= 0x01; },
         secondData,
         {{Kind::record, "entry", 1, "b.txt"}}},
    };
    for (const auto& c : cases) {
        auto zip = good;
        c.damage(zip);
        try {
            readZip(std::span<const std::uint8_t>(zip));
            ADD_FAILURE() << "no error: " << c.what;
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), readError(zip)) << c.what;
            EXPECT_EQ(e.label(), "zip") << c.what;
            EXPECT_EQ(e.offset(), c.offset) << c.what;
            EXPECT_EQ(e.context(), c.context) << c.what;
        }
    }
}

TEST(ZipArchive, ReaderRefusesEntriesSharingTheirData) {
    // Many directory entries pointing at one entry's data would let a small
    // file ask for far more memory than it holds.
    ZipWriter w;
    const std::vector<std::uint8_t> data(1000, 'x');
    w.add("data", data, 0, 0x0021);
    for (int i = 0; i < 40; ++i)
        w.add("e" + std::to_string(i), {}, 0, 0x0021);
    auto zip = w.finish();
    for (int i = 1; i <= 40; ++i) {
        const std::size_t at = directoryEntry(zip, i);
        put32(zip, at + 16, crc32(data.data(), data.size()));
        put32(zip, at + 20, 1000);
        put32(zip, at + 24, 1000);
        put32(zip, at + 42, 0);
    }
    const std::string error = readError(zip);
    EXPECT_NE(error.find(": its data overlaps another entry's"), std::string::npos) << error;
}

} // namespace
} // namespace qor

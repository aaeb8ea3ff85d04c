#include "qor/core/files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qor/crypto/cipher.h"
#include "testdata/test_key_table.h"

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qor-files-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void put(const fs::path& relative, const std::string& content = "x") {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << content;
    }
    std::string content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> listing(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename());
        return names;
    }

    fs::path root_;
};

// Changes the working folder for one test.
struct InFolder {
    explicit InFolder(const fs::path& p) : saved(fs::current_path()) { fs::current_path(p); }
    ~InFolder() { fs::current_path(saved); }
    fs::path saved;
};

TEST_F(Files, ReadFindsAnotherSpellingAndNamesTheGivenPathWhenMissing) {
    put("game/thing.bin", "abc");
    const auto bytes = qor::readFile(root_ / "game/THING.BIN");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");

    const fs::path missing = root_ / "game/GAMEDATA.BIN";
    try {
        qor::readFile(missing);
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::error_code(ENOENT, std::generic_category()));
        EXPECT_EQ(std::string(e.what()), "cannot open " + missing.string() + ": No such file or directory");
    }
}

TEST_F(Files, ReadEmptyAndLargeFiles) {
    put("empty", "");
    EXPECT_TRUE(qor::readFile(root_ / "empty").empty());
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    put("big", big);
    const auto bytes = qor::readFile(root_ / "big");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), big);
}

TEST_F(Files, ReadingAFolderIsAReadError) {
    fs::create_directories(root_ / "folder");
    try {
        qor::readFile(root_ / "folder");
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot read " + (root_ / "folder").string() + ": ", 0), 0u) << e.what();
    }
}

TEST_F(Files, FilesThatNeverEndOrNeverOpenAreRefusedAtOnce) {
    // A FIFO with no writer would block the open for ever; a link to the
    // zero device would read until memory runs out.
    ASSERT_EQ(::mkfifo((root_ / "thing.bin").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root_ / "gamedata.bin");
    for (const char* name : {"thing.bin", "gamedata.bin"}) {
        SCOPED_TRACE(name);
        const fs::path path = root_ / name;
        for (const std::uint64_t limit : {std::uint64_t{1} << 20, std::numeric_limits<std::uint64_t>::max()}) {
            try {
                if (limit == std::numeric_limits<std::uint64_t>::max())
                    qor::readFile(path);
                else
                    qor::readFile(path, limit);
                FAIL() << "no error";
            } catch (const std::system_error& e) {
                EXPECT_EQ(e.code(), std::error_code(EINVAL, std::generic_category()));
                EXPECT_EQ(std::string(e.what()).rfind("cannot open " + path.string() + " (not a regular file)", 0), 0u)
                    << e.what();
            }
        }
    }
    // A link to a regular file is still read.
    put("real", "abc");
    fs::create_symlink(root_ / "real", root_ / "link");
    EXPECT_EQ(qor::readFile(root_ / "link", 3).size(), 3u);
}

TEST_F(Files, AnOpenRegularFileReadsAtOffsetsAndRefusesWhatIsNoFileAtOnce) {
    put("video.bag", "0123456789");
    const qor::RegularFile file(root_ / "VIDEO.BAG"); // found without regard to letter case
    EXPECT_EQ(file.size(), 10u);
    char bytes[4] = {};
    ASSERT_TRUE(file.readAt(3, bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "3456");
    EXPECT_TRUE(file.readAt(10, bytes, 0));
    for (const auto& [offset, count] : std::vector<std::pair<std::uint64_t, std::size_t>>{
             {7, 4}, {11, 0}, {std::numeric_limits<std::uint64_t>::max(), 1}})
        EXPECT_FALSE(file.readAt(offset, bytes, count)) << offset << " " << count;

    // What never ends or never opens is refused without waiting, naming the path.
    ASSERT_EQ(::mkfifo((root_ / "Audio.bag").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root_ / "zero.bag");
    fs::create_directories(root_ / "folder.bag");
    const struct {
        const char* name;
        int error;
        std::string words;
    } refused[] = {
        {"Audio.bag", EINVAL, " (not a regular file)"},
        {"zero.bag", EINVAL, " (not a regular file)"},
        {"folder.bag", EISDIR, ": "},
        {"missing.bag", ENOENT, ": "},
    };
    for (const auto& c : refused) {
        const fs::path path = root_ / c.name;
        try {
            qor::RegularFile opened(path);
            ADD_FAILURE() << c.name << " opened";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::error_code(c.error, std::generic_category())) << c.name;
            EXPECT_EQ(std::string(e.what()).rfind("cannot open " + path.string() + c.words, 0), 0u) << e.what();
        }
    }
}

TEST_F(Files, ABoundedReadTakesAtMostTheLimit) {
    put("file", std::string(1000, 'a'));
    EXPECT_EQ(qor::readFile(root_ / "file", 1000).size(), 1000u);
    EXPECT_EQ(qor::readFile(root_ / "FILE", 5000).size(), 1000u);
    try {
        qor::readFile(root_ / "file", 999);
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::error_code(EFBIG, std::generic_category()));
        EXPECT_EQ(
            std::string(e.what()).rfind("cannot read " + (root_ / "file").string() + " (more than 999 bytes): ", 0), 0u)
            << e.what();
    }
    put("empty", "");
    EXPECT_TRUE(qor::readFile(root_ / "empty", 0).empty());
}

TEST_F(Files, AFileFarPastTheLimitIsRefusedByItsSize) {
    // Sparse: gigabytes on paper, nothing on disk.
    put("huge.map", "");
    fs::resize_file(root_ / "huge.map", std::uint64_t{3} << 30);
    put("edge.map", std::string(1u << 20, 'x'));
    struct Case {
        const char* name;
        std::uint64_t limit;
        const char* words;
    };
    for (const Case& c : {Case{"huge.map", qor::kMaxGameFileBytes, " (more than 64 MiB)"},
                          Case{"edge.map", (1u << 20) - 1, " (more than 1048575 bytes)"}}) {
        SCOPED_TRACE(c.name);
        try {
            qor::readFile(root_ / c.name, c.limit);
            FAIL() << "no error";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::error_code(EFBIG, std::generic_category()));
            EXPECT_EQ(std::string(e.what()).rfind("cannot read " + (root_ / c.name).string() + c.words + ": ", 0), 0u)
                << e.what();
        }
    }
    EXPECT_EQ(qor::readFile(root_ / "edge.map", 1u << 20).size(), 1u << 20);
}

TEST_F(Files, WriteReplacesTheWholeFileAndLeavesNoTemporary) {
    put("f.txt", "a much longer old content");
    const std::string fresh = "new";
    qor::writeFile(root_ / "f.txt", fresh.data(), fresh.size());
    EXPECT_EQ(content(root_ / "f.txt"), "new");
    qor::writeFile(root_ / "g.txt", nullptr, 0);
    EXPECT_EQ(content(root_ / "g.txt"), "");
    EXPECT_EQ(listing(root_).size(), 2u);
}

TEST_F(Files, AKilledWriterLeavesAWholeFileAndItsTemporaryIsSweptLater) {
    // A writer killed at any moment of a burst of replacements leaves the
    // old content or the new, never a torn or empty file.
    const fs::path file = root_ / "qorcore.cfg";
    const std::string first(5000, 'a'), second(7000, 'b');
    qor::writeFile(file, first.data(), first.size());
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                const std::string& text = i % 2 == 0 ? second : first;
                qor::writeFile(file, text.data(), text.size());
            }
        }
        ::usleep(static_cast<useconds_t>(200 + 300 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = content(file);
        EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
    // The temporaries of the killed writers (gone processes) are swept by
    // the next write to the folder; one of a live process stays.
    const std::string live = ".other.cfg." + std::to_string(::getpid()) + ".7.tmp";
    put(live);
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".qorcore.cfg." + std::to_string(gone) + ".3.tmp";
    put(stale);
    put(".not.ours.tmp");
    qor::writeFile(root_ / "other.cfg", "x", 1);
    std::vector<std::string> left = listing(root_);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{live, ".not.ours.tmp", "other.cfg", "qorcore.cfg"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST_F(Files, WriteIntoAMissingFolderCannotCreate) {
    const fs::path target = root_ / "nowhere/f.txt";
    try {
        qor::writeFile(target, "x", 1);
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::error_code(ENOENT, std::generic_category()));
        EXPECT_EQ(std::string(e.what()), "cannot create " + target.string() + ": No such file or directory");
    }
}

TEST_F(Files, FailedWriteKeepsTheOldFile) {
    put("save.plr", "the good old save");
    // Make every write beyond 16 bytes fail (EFBIG) for this process.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(4096, 'n');
    std::string message;
    try {
        qor::writeFile(root_ / "save.plr", big.data(), big.size());
    } catch (const std::system_error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message.rfind("cannot write " + (root_ / "save.plr").string() + ": ", 0), 0u) << message;
    EXPECT_EQ(content(root_ / "save.plr"), "the good old save");
    EXPECT_EQ(listing(root_), std::vector<std::string>{"save.plr"});
}

TEST_F(Files, WriteThroughALinkReplacesItsTargetAndKeepsPermissions) {
    put("real.cfg", "old");
    ::chmod((root_ / "real.cfg").c_str(), 0640);
    fs::create_symlink(root_ / "real.cfg", root_ / "link.cfg");
    qor::writeFile(root_ / "link.cfg", "new", 3);
    EXPECT_TRUE(fs::is_symlink(root_ / "link.cfg"));
    EXPECT_EQ(content(root_ / "real.cfg"), "new");
    EXPECT_EQ(fs::status(root_ / "real.cfg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Files, LinksOfEveryKindAreFollowed) {
    // Relative, chained and dangling links: the file at the end of the chain
    // gets the bytes, every link stays a link.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name -> what it names
        const char* written;
        const char* real;
    };
    const std::vector<Case> cases = {
        {"a relative link", {{"rel.cfg", "real.cfg"}}, "rel.cfg", "real.cfg"},
        {"a chain of two", {{"one.cfg", "two.cfg"}, {"two.cfg", "real.cfg"}}, "one.cfg", "real.cfg"},
        {"a link into a folder", {{"in.cfg", "sub/real.cfg"}}, "in.cfg", "sub/real.cfg"},
        {"a link to a missing file", {{"dangling.cfg", "made.cfg"}}, "dangling.cfg", "made.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_);
        fs::create_directories(root_ / "sub");
        if (std::string(c.real) != "made.cfg")
            put(c.real, "old");
        for (const auto& [name, to] : c.links)
            fs::create_symlink(to, root_ / name);
        qor::writeFile(root_ / c.written, "new", 3);
        for (const auto& [name, to] : c.links)
            EXPECT_TRUE(fs::is_symlink(root_ / name)) << name;
        EXPECT_EQ(content(root_ / c.real), "new");
    }
}

TEST_F(Files, AFolderInTheWayIsNamedAndNothingIsLeft) {
    fs::create_directories(root_ / "save.plr");
    try {
        qor::writeFile(root_ / "save.plr", "x", 1);
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::error_code(EISDIR, std::generic_category()));
        EXPECT_EQ(std::string(e.what()), "cannot create " + (root_ / "save.plr").string() + ": Is a directory");
    }
    EXPECT_EQ(listing(root_), std::vector<std::string>{"save.plr"});

    // A replacement dropped before its commit leaves the old file alone.
    put("keep.cfg", "old");
    {
        qor::ReplacementFile file(root_ / "keep.cfg");
        file.write("new", 3);
        file.finish();
    }
    EXPECT_EQ(content(root_ / "keep.cfg"), "old");
    std::vector<std::string> left = listing(root_);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"keep.cfg", "save.plr"}));
}

TEST_F(Files, EncipheredFileRoundTripThroughAWrongCasePath) {
    fs::create_directories(root_ / "maps");
    std::vector<std::uint8_t> plain(40);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 5);
    const fs::path written = root_ / "maps/estate.map";
    std::vector<std::uint8_t> bytes = plain;
    qor::gameFileCipher(qor::kMapKey, qor::testdata::testKeyTable()).encipher(bytes.data(), bytes.size());
    qor::writeFile(written, bytes.data(), bytes.size());

    const fs::path asked = root_ / "Maps/ESTATE.MAP";
    auto read = qor::readFile(asked);
    EXPECT_NE(read, plain);
    qor::gameFileCipher(qor::kMapKey, qor::testdata::testKeyTable()).decipher(read.data(), read.size());
    EXPECT_EQ(read, plain);
}

TEST_F(Files, ResolveIgnoringCase) {
    put("qor/maps/estate/estate.map");
    put("qor/Saves/a.plr");
    const fs::path r = root_;
    struct Case {
        fs::path given;
        fs::path expected;
    } cases[] = {
        {r / "Qor/Maps/Estate/Estate.map", r / "qor/maps/estate/estate.map"},
        {r / "QOR/saves/A.PLR", r / "qor/Saves/a.plr"},
        {r / "qor/maps/estate/estate.map", r / "qor/maps/estate/estate.map"},
        // No match for one element: the path as given, although its
        // ancestors matched.
        {r / "Qor/Maps/Estate/Other.map", r / "Qor/Maps/Estate/Other.map"},
        {r / "Qor/Missing/Estate/Estate.map", r / "Qor/Missing/Estate/Estate.map"},
        // A trailing separator: an empty last element matches nothing.
        {r / "Qor/Maps/", r / "Qor/Maps/"},
        // Listings hold no "." or ".." entries.
        {r / "Qor/./Maps", r / "Qor/./Maps"},
        {r / "Qor/Maps/../Saves", r / "Qor/Maps/../Saves"},
        // Only the letters A-Z fold.
        {r / "qor/maps/\xC3\x89state", r / "qor/maps/\xC3\x89state"},
        {fs::path(), fs::path()},
        {"/no-such-root-qor/x", "/no-such-root-qor/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qor::resolveIgnoringCase(c.given).native(), c.expected.native());
}

TEST_F(Files, ResolveARelativePathAgainstTheCurrentFolder) {
    put("maps/x.map");
    InFolder here(root_);
    EXPECT_EQ(qor::resolveIgnoringCase("Maps/X.MAP").native(), "maps/x.map");
    EXPECT_EQ(qor::resolveIgnoringCase("MAPS").native(), "maps");
    EXPECT_EQ(qor::resolveIgnoringCase("Maps/y.map").native(), "Maps/y.map");
}

TEST_F(Files, ResolveUnderABase) {
    put("g/music/other.wav");
    put("g/Sounds/Hit.wav");
    const fs::path g = root_ / "g";
    EXPECT_EQ(qor::resolveIgnoringCaseUnder(g, "Music/Title.wav").native(), (g / "music/Title.wav").native());
    EXPECT_EQ(qor::resolveIgnoringCaseUnder(g, "sounds/hit.WAV").native(), (g / "Sounds/Hit.wav").native());
    // Nothing below matches: every element joined as given.
    EXPECT_EQ(qor::resolveIgnoringCaseUnder(g, "A/B/c").native(), (g / "A/B/c").native());
    // The exact spelling wins over a listing when it exists.
    put("g/Dup/f");
    put("g/dup/f");
    EXPECT_EQ(qor::resolveIgnoringCaseUnder(g, "dup/f").native(), (g / "dup/f").native());
}

TEST(FileNames, PlainFileNames) {
    for (const char* name : {"estate", "my map", "...", "\xC3\xA9t\xC3\xA9.map", "a.b.c"})
        EXPECT_TRUE(qor::isPlainFileName(name)) << name;
    for (const std::string name : {"", ".", "..", "a/b", "c:x", "a\\b", "tab\there", "del\x7F", "nl\n"})
        EXPECT_FALSE(qor::isPlainFileName(name)) << name;
    EXPECT_FALSE(qor::isPlainFileName(std::string("a\0b", 3)));
    EXPECT_TRUE(qor::isPlainFileName("abc/def", 3)); // the length counts, not a terminator
}

} // namespace

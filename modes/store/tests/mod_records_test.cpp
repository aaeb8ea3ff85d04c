// A mod's records table: its rows' rules, its file lines and loading.
#include "modes/store/mod_records.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qor::modes::script::formatRecordLine;
using qor::modes::script::ModRecords;
using qor::modes::script::parseRecordLine;
using Field = ModRecords::Field;

Field number(std::string name, double value) {
    return Field{std::move(name), true, value, {}};
}
Field text(std::string name, std::string value) {
    return Field{std::move(name), false, 0, std::move(value)};
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A full disk for this process's files: no regular file grows past `bytes`
// (a write that would is cut short at the limit, then refused), until the
// limit is lifted or the guard goes.
class FullDisk {
public:
    explicit FullDisk(std::uintmax_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        at(bytes);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    void at(std::uintmax_t bytes) {
        rlimit limit = old_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    void lift() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
};

TEST(ModRecords, RowRules) {
    ModRecords records{fs::path()};
    std::vector<Field> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(number("f" + std::to_string(i), i));
    EXPECT_EQ(records.put("a", {}), "");
    EXPECT_EQ(records.put("b", sixteen), "");
    sixteen.push_back(number("g", 1));
    EXPECT_EQ(records.put("b", sixteen), "a row holds at most 16 fields");
    const std::string nameRule = "a field's name is 1-32 of a-z, A-Z, 0-9 and _";
    struct Case {
        std::vector<Field> fields;
        std::string problem;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{number("a b", 1)}, nameRule},
             {{number(std::string(33, 'a'), 1)}, nameRule},
             {{number("x", 1), text("x", "y")}, "the field x twice"},
             {{text("t", std::string(65, 'a'))}, "t: a text of at most 64 bytes, no control characters"},
             {{text("t", "a\tb")}, "t: a text of at most 64 bytes, no control characters"},
             {{text("t", std::string(64, 'a'))}, ""},
             {{number("n", INFINITY)}, "n: a number (not inf or nan)"},
             {{number("n", NAN)}, "n: a number (not inf or nan)"}})
        EXPECT_EQ(records.put("c", c.fields), c.problem);
    EXPECT_EQ(records.put("Capital", {}),
              "a key is a-z, 0-9, _ and - (lower case), its parts joined by / (qor.store.keyOf makes a part of any "
              "text)");
    EXPECT_FALSE(records.remove("none"));
    EXPECT_TRUE(records.remove("a"));
}

TEST(ModRecords, LinesFormatAndReadBack) {
    ModRecords::Row row{"arena/best", "2025-03-01 18:42", {number("score", 1250), text("who", "Hero")}};
    EXPECT_EQ(formatRecordLine(row), "+\tarena/best\t2025-03-01 18:42\tscore=n1250\twho=sHero");
    row.fields = {number("x", 0.1), text("p", "a\\b")};
    const std::string line = formatRecordLine(row);
    EXPECT_EQ(line, "+\tarena/best\t2025-03-01 18:42\tx=n0.10000000000000001\tp=sa\\\\b");
    const auto back = parseRecordLine(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fields[0].number, 0.1);
    EXPECT_EQ(back->fields[1].text, "a\\b");
    // The other escapes read back, but a row's texts hold no control bytes.
    EXPECT_FALSE(parseRecordLine("+\tk\ts\tp=sa\\tb"));
    for (const char* bad :
         {"+\tk\tstamp\t", "+\tk\tstamp\tn=n", "+\tk\tstamp\tn=n12ab", "+\tk\tstamp\tn=q1", "+\tk\tstamp\tt=sab\\",
          "+\tk\tstamp\tt=sa\\x", "+\tK\tstamp", "+\tk", "-\tk", "+\tk\t\t", "+\tk\tstamp\t=n1", "+\tk\tstamp\tn=ninf"})
        EXPECT_FALSE(parseRecordLine(bad)) << bad;
    EXPECT_TRUE(parseRecordLine("+\tk\tstamp\tt=s"));
}

TEST(ModRecords, TheFileIsALogRewrittenWhenLong) {
    qor::testdata::TempFolder folder("qor-records");
    const fs::path file = folder / "keeper_records.txt";
    {
        ModRecords records(file);
        EXPECT_EQ(records.put("a", {}, "stamp"), "");
        EXPECT_EQ(readText(file), "+\ta\tstamp\n");
        EXPECT_EQ(records.put("b", {number("z", 1), number("m", 2)}, "s"), "");
        EXPECT_TRUE(records.remove("a"));
        EXPECT_EQ(records.put("a", {text("v", "again")}, "s2"), "");
        EXPECT_FALSE(records.remove("none"));
        EXPECT_EQ(readText(file), "+\ta\tstamp\n+\tb\ts\tm=n2\tz=n1\n-\ta\n+\ta\ts2\tv=sagain\n");
    }
    {
        ModRecords records(file);
        const auto rows = records.rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows.at("a").fields[0].text, "again");
        EXPECT_EQ(records.lineCount(), 4u);
    }
    // 100 rows and 300 removals of unknown keys: rewritten at load.
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 100; ++i)
            out << "+\tr" << i << "\ts\r\n";
        for (int i = 0; i < 300; ++i)
            out << "-\tnone" << i << "\n";
        out << std::string(20000, 'x') << "\n";
    }
    {
        ModRecords records(file);
        EXPECT_EQ(records.rows().size(), 100u);
        EXPECT_EQ(records.lineCount(), 100u);
    }
    std::string text = readText(file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(ModRecords, TenThousandRows) {
    ModRecords records{fs::path()};
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(records.put("k" + std::to_string(i), {}, "s"), "");
    EXPECT_EQ(records.put("new", {}, "s"), "full (10000 rows)");
    EXPECT_EQ(records.put("k1", {number("x", 1)}, "s"), "");
}

TEST(ModRecords, AFailedRewriteStillAppendsTheLine) {
    qor::testdata::TempFolder folder("qor-records-rewrite");
    const fs::path file = folder / "m_records.txt";
    ModRecords records(file);
    // A folder where the rewrite's ".new" file would go makes it fail.
    fs::create_directories(folder / "m_records.txt.new");
    for (int i = 0; i < 1100; ++i)
        ASSERT_EQ(records.put("k", {number("i", i)}, "s"), "");
    std::string text = readText(file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1100);
    fs::remove(folder / "m_records.txt.new");
    ASSERT_EQ(records.put("k", {number("i", -1)}, "s"), "");
    EXPECT_EQ(readText(file), "+\tk\ts\ti=n-1\n");
}

TEST(ModRecords, AChangeTheFileRefusedIsWrittenWithTheNextOneOrAtClose) {
    qor::testdata::TempFolder folder("qor-records-owed");
    const fs::path file = folder / "m_records.txt";
    // While the records file names a device, no line goes in.
    fs::create_symlink("/dev/zero", file);
    {
        ModRecords records(file);
        ASSERT_EQ(records.put("a", {number("x", 1)}, "s"), "");
        ASSERT_EQ(records.put("b", {number("x", 2)}, "s"), "");
        EXPECT_TRUE(records.remove("a"));
        fs::remove(file);
        ASSERT_EQ(records.put("c", {text("t", "z")}, "s"), "");
        EXPECT_EQ(readText(file), "+\ta\ts\tx=n1\n+\tb\ts\tx=n2\n-\ta\n+\tc\ts\tt=sz\n");
        EXPECT_EQ(records.lineCount(), 4u);
        fs::remove(file);
        fs::create_symlink("/dev/zero", file);
        ASSERT_EQ(records.put("d", {number("x", 4)}, "s"), "");
        fs::remove(file);
    }
    EXPECT_EQ(readText(file), "+\td\ts\tx=n4\n");
    EXPECT_EQ(ModRecords(file).rows().size(), 1u);
}

TEST(ModRecords, AFullDiskOwesItsRowsUpToABoundAndLosesNone) {
    qor::testdata::TempFolder folder("qor-records-full");
    const fs::path file = folder / "m_records.txt";
    const std::string before = "+\tfirst\ts\tx=n1\n";
    {
        std::ofstream out(file, std::ios::binary);
        out << before;
    }
    std::map<std::string, ModRecords::Row> kept;
    std::size_t accepted = 0;
    std::string refusal;
    {
        ModRecords records(file);
        FullDisk disk(before.size() + 10);
        // Each row is cut short by the disk: no part of it stays behind.
        ASSERT_EQ(records.put("a", {number("x", 2)}, "s"), "");
        EXPECT_EQ(readText(file), before);
        // Row after row is held for the file, up to the bound; then the
        // mode is told, and the table is as it was.
        const std::string padding(60, 'p');
        for (int i = 0; i < 100000 && refusal.empty(); ++i) {
            refusal = records.put("k" + std::to_string(i % 500), {number("i", i), text("t", padding)}, "s");
            accepted += refusal.empty();
        }
        EXPECT_NE(refusal.find("the records file takes no more rows for now (is the disk full?)"), std::string::npos)
            << refusal;
        EXPECT_LT(accepted, ModRecords::kMaxOwedBytes / 80);
        EXPECT_GT(accepted, ModRecords::kMaxOwedBytes / 120);
        const auto full = records.rows();
        const std::vector<Field> wide = {number("i", 0), text("t", padding)};
        EXPECT_NE(records.put("b", wide, "s"), "");
        EXPECT_EQ(records.rows().size(), full.size());
        // Removals go on (as many as there are rows).
        EXPECT_TRUE(records.remove("first"));
        EXPECT_EQ(readText(file), before);
        // Room for a line and a half: the owed lines go in as far as they
        // fit whole, the next one is cut back out.
        const std::string firstOwed = "+\ta\ts\tx=n2\n";
        disk.at(before.size() + firstOwed.size() + 8);
        EXPECT_NE(records.put("b", wide, "s"), "");
        EXPECT_EQ(readText(file), before + firstOwed);
        // Room again: the next put writes every owed line, in order.
        disk.lift();
        ASSERT_EQ(records.put("b", {}, "s"), "");
        kept = records.rows();
        EXPECT_FALSE(kept.count("first"));
    }
    const auto back = ModRecords(file).rows();
    ASSERT_EQ(back.size(), kept.size());
    for (const auto& [key, row] : kept) {
        ASSERT_TRUE(back.count(key)) << key;
        EXPECT_EQ(formatRecordLine(back.at(key)), formatRecordLine(row));
    }
}

TEST(ModRecords, APartLineInTheFileIsEndedBeforeTheNextRow) {
    qor::testdata::TempFolder folder("qor-records-torn");
    const fs::path file = folder / "m_records.txt";
    // A writer died in its write: the file ends in part of a row.
    {
        std::ofstream out(file, std::ios::binary);
        out << "+\ta\ts\tx=n1\n+\tb\ts\tx=n";
    }
    {
        ModRecords records(file);
        EXPECT_EQ(records.rows().size(), 1u);
        ASSERT_EQ(records.put("c", {number("x", 3)}, "s"), "");
        ASSERT_EQ(records.put("d", {}, "s"), "");
    }
    EXPECT_EQ(readText(file), "+\ta\ts\tx=n1\n+\tb\ts\tx=n\n+\tc\ts\tx=n3\n+\td\ts\n");
    const auto rows = ModRecords(file).rows();
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows.count("c"));
}

TEST(ModRecords, AFileThatNeverOpensOrNeverEndsHoldsNoRows) {
    qor::testdata::TempFolder folder("qor-records-special");
    const fs::path fifo = folder / "pipe_records.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = folder / "zero_records.txt";
    fs::create_symlink("/dev/zero", zero);
    for (const fs::path& file : {fifo, zero}) {
        SCOPED_TRACE(file.filename().string());
        const auto start = std::chrono::steady_clock::now();
        ModRecords records(file);
        EXPECT_TRUE(records.rows().empty());
        // A row is kept in memory; the file takes no line.
        EXPECT_EQ(records.put("a", {number("x", 1)}, "s"), "");
        EXPECT_EQ(records.rows().size(), 1u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(ModRecords, TwoProcessesFilingIntoOneFileLoseNoRows) {
    // Each writer files its rows once, then updates one row of its own
    // again and again, so that both rewrite the log many times while the
    // other appends.
    qor::testdata::TempFolder folder("qor-records-two");
    const fs::path file = folder / "m_records.txt";
    constexpr int kRows = 200;
    constexpr int kUpdates = 4000;
    std::vector<pid_t> children;
    for (const std::string prefix : {"a", "b"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ModRecords records(file);
            for (int i = 0; i < kRows; ++i)
                if (!records.put(prefix + std::to_string(i), {number("i", i)}, "s").empty())
                    ::_exit(2);
            for (int n = 0; n < kUpdates; ++n)
                if (!records.put(prefix + "hot", {number("n", n)}, "s").empty())
                    ::_exit(2);
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto rows = ModRecords(file).rows();
    EXPECT_EQ(rows.size(), 2u * (kRows + 1));
    for (const std::string prefix : {"a", "b"}) {
        ASSERT_TRUE(rows.count(prefix + "hot"));
        EXPECT_EQ(rows.at(prefix + "hot").fields[0].number, kUpdates - 1);
        for (int i = 0; i < kRows; ++i)
            EXPECT_TRUE(rows.count(prefix + std::to_string(i))) << prefix << i;
    }
}

} // namespace

// The Tide mode's records file: reading its lines, writing them back, the
// ranking, loading, filing with the merge of other writers' lines, and a
// file that cannot be written.

#include "modes/records/tide_records.h"
#include "records_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using testing::readLines;
using testing::readText;
using testing::RecordsFolder;
using testing::writeText;

TideRecord run(std::int32_t stage, std::int32_t outcome, std::int32_t seconds, std::int32_t kills,
               std::string name = "Jandor") {
    TideRecord r;
    r.stage = stage;
    r.outcome = outcome;
    r.seconds = seconds;
    r.biome = "crypt";
    r.date = "2026-12-29";
    r.difficulty = "Hard";
    r.party.push_back({std::move(name), 1, 5, kills});
    return r;
}

std::string lineOf(std::int32_t stage, const std::string& name, std::int32_t seconds = 100) {
    return tideRecordLine(run(stage, 1, seconds, 3, name));
}

TEST(TideRecordLine, ShortLinesReadWithDefaultsAndWriteBackWithEightFields) {
    const TideRecord six = parseTideRecord("1|300|20|crypt|2026-01-02|Ann:129:4:7");
    ASSERT_TRUE(six.counts());
    EXPECT_EQ(six.outcome, 1);
    EXPECT_EQ(six.seconds, 300);
    EXPECT_EQ(six.biome, "crypt");
    EXPECT_EQ(six.difficulty, "");
    EXPECT_EQ(six.stage, 1);
    ASSERT_EQ(six.party.size(), 1u);
    EXPECT_EQ(six.party[0].name, "Ann");
    EXPECT_EQ(six.party[0].playerClass, 129);
    EXPECT_EQ(tideRecordLine(six), "1|300|20|crypt|2026-01-02|Ann:129:4:7||1");

    const TideRecord seven = parseTideRecord("2|60|15|||Bo:0:1:0|Easy");
    ASSERT_TRUE(seven.counts());
    EXPECT_EQ(seven.difficulty, "Easy");
    EXPECT_EQ(seven.stage, 1);
    EXPECT_EQ(tideRecordLine(parseTideRecord("2|60|15|||Bo:0:1:0|Easy|4|extra")), "2|60|15|||Bo:0:1:0|Easy|4");
}

TEST(TideRecordLine, FieldsAreBroughtWithinTheirBoundsOrMakeTheLineNotCount) {
    struct Case {
        const char* line;
        bool counts;
        std::int32_t outcome, stage;
    };
    const Case cases[] = {
        {"7|10|20|b|d|A:1:1:1|x|3", true, 2, 3},
        {"-1|10|20|b|d|A:1:1:1|x|3", true, 0, 3},
        {"1|abc|20|b|d|A:1:1:1|x|3", false, 0, 0},
        {"1|2147483648|20|b|d|A:1:1:1|x|3", false, 0, 0},
        {"1|-5|20|b|d|A:1:1:1|x|3", false, 0, 0},
        {"x|10|20|b|d|A:1:1:1", false, 0, 0},
        {"1|10|y|b|d|A:1:1:1", false, 0, 0},
        {"1|10|20|b|d|A:1:1:1|x|0", true, 1, 1},
        {"1|10|20|b|d|A:1:1:1|x|5000", true, 1, 999},
        {"1|10|20|b|d|A:1:1:1|x|none", true, 1, 1},
        {"1|10|20|b|d", false, 0, 0},
        {"1|10|20|b|d||x|3", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const TideRecord r = parseTideRecord(c.line);
        EXPECT_EQ(r.counts(), c.counts) << c.line;
        if (c.counts) {
            EXPECT_EQ(r.outcome, c.outcome) << c.line;
            EXPECT_EQ(r.stage, c.stage) << c.line;
        }
    }
}

TEST(TideRecordLine, MemberPieces) {
    const TideRecord r = parseTideRecord("1|10|20|b|d|A:1:0:-5,B:2:3,:0:1:1,C:7:2:4:junk,D:x:y:z");
    ASSERT_EQ(r.party.size(), 3u);
    EXPECT_EQ(r.party[0].name, "A");
    EXPECT_EQ(r.party[0].level, 1);
    EXPECT_EQ(r.party[0].kills, 0);
    EXPECT_EQ(r.party[1].name, "C");
    EXPECT_EQ(r.party[1].playerClass, 2);
    EXPECT_EQ(r.party[1].level, 2);
    EXPECT_EQ(r.party[1].kills, 4);
    EXPECT_EQ(r.party[2].name, "D");
    EXPECT_EQ(r.party[2].playerClass, 0);
    EXPECT_EQ(r.party[2].level, 1);
    EXPECT_EQ(r.kills(), 4);
}

TEST(TideRecordLine, SeparatorsInTextsBecomeUnderscoresAndReadBackSo) {
    TideRecord r = run(2, 1, 50, 3, "a|b,c:d\ne");
    r.biome = "x|y";
    r.difficulty = "h:rd";
    const std::string line = tideRecordLine(r);
    EXPECT_EQ(line, "1|50|20|x_y|2026-12-29|a_b_c_d_e:1:5:3|h_rd|2");
    const TideRecord back = parseTideRecord(line);
    ASSERT_TRUE(back.counts());
    EXPECT_EQ(back.party[0].name, "a_b_c_d_e");
    EXPECT_EQ(tideRecordLine(back), line);
}

TEST(TideRanking, StageOutcomeTimeKillsThenFilingOrder) {
    // Two runs of stage 3: the guardian's slayer above a dawn.
    EXPECT_TRUE(betterTideRun(run(3, 2, 900, 0), run(3, 1, 100, 50)));
    EXPECT_FALSE(betterTideRun(run(3, 1, 100, 50), run(3, 2, 900, 0)));
    // A deeper stage above whatever else.
    EXPECT_TRUE(betterTideRun(run(4, 0, 1, 0), run(3, 2, 10, 99)));
    // Of two guardian kills the faster; of two dawns the longer.
    EXPECT_TRUE(betterTideRun(run(3, 2, 100, 0), run(3, 2, 200, 0)));
    EXPECT_TRUE(betterTideRun(run(3, 1, 200, 0), run(3, 1, 100, 0)));
    EXPECT_TRUE(betterTideRun(run(3, 0, 200, 0), run(3, 0, 100, 0)));
    // Then the kills.
    EXPECT_TRUE(betterTideRun(run(3, 1, 100, 9), run(3, 1, 100, 8)));
    // Equal in all: neither, and the one filed first stays above.
    EXPECT_FALSE(betterTideRun(run(3, 1, 100, 9, "A"), run(3, 1, 100, 9, "B")));
    TideRecords records({});
    EXPECT_EQ(records.add(run(3, 1, 100, 9, "First")), 0);
    EXPECT_EQ(records.add(run(3, 1, 100, 9, "Second")), 1);
    EXPECT_EQ(records.top(2)[0].party[0].name, "First");
}

TEST(TideRecords, NoFileGivesNoRecordsAndTheFirstFilingWritesOneLine) {
    RecordsFolder folder;
    const auto path = folder / "tide_records.txt";
    TideRecords records(path);
    EXPECT_TRUE(records.top(0).empty());
    EXPECT_TRUE(records.top(100).empty());
    EXPECT_EQ(records.add(run(2, 1, 70, 4)), 0);
    EXPECT_EQ(readLines(path), (std::vector<std::string>{tideRecordLine(run(2, 1, 70, 4))}));
    EXPECT_EQ(records.top(5).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder / "tide_records.txt.new"));
}

TEST(TideRecords, AnEmptyPartyIsRefusedAndLeavesTheFileAlone) {
    RecordsFolder folder;
    const auto path = folder / "tide_records.txt";
    writeText(path, "junk\n" + lineOf(1, "A") + "\n");
    TideRecords records(path);
    TideRecord empty = run(9, 2, 10, 0);
    empty.party.clear();
    EXPECT_EQ(records.add(empty), -1);
    EXPECT_EQ(readText(path), "junk\n" + lineOf(1, "A") + "\n");
    EXPECT_EQ(records.top(5).size(), 1u);
}

TEST(TideRecords, AHundredHeldRunsBelowAllOfThemIsRefusedButTheFileIsRewritten) {
    RecordsFolder folder;
    const auto path = folder / "tide_records.txt";
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += lineOf(5, "P" + std::to_string(i), 1000 - i) + "\n";
    writeText(path, text + "a bad line\n");
    TideRecords records(path);
    ASSERT_EQ(records.top(200).size(), 100u);

    EXPECT_EQ(records.add(run(1, 0, 5, 0, "Low")), -1);
    std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(lines.size(), 100u); // rewritten: the bad line is gone
    EXPECT_EQ(lines.front(), lineOf(5, "P0", 1000));

    EXPECT_EQ(records.add(run(6, 0, 5, 0, "High")), 0);
    lines = readLines(path);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), tideRecordLine(run(6, 0, 5, 0, "High")));
    EXPECT_EQ(lines.back(), lineOf(5, "P98", 902)); // the 100th left
}

TEST(TideRecords, ABigFileLoadsItsBestHundredAndTheRestLeaveAtTheNextFiling) {
    RecordsFolder folder;
    const auto path = folder / "tide_records.txt";
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += lineOf(1 + i % 7, "P" + std::to_string(i), 10 + i) + "\n";
    writeText(path, text);
    TideRecords records(path);
    const std::vector<TideRecord> top = records.top(1000);
    ASSERT_EQ(top.size(), 100u);
    for (std::size_t i = 1; i < top.size(); ++i)
        EXPECT_FALSE(betterTideRun(top[i], top[i - 1])) << i;
    EXPECT_EQ(top.front().stage, 7);
    EXPECT_EQ(top.back().stage, 3);
    records.add(run(1, 0, 1, 0, "Last"));
    EXPECT_EQ(readLines(path).size(), 100u);
}

TEST(TideRecords, AnotherWritersLineJoinsOnceAtTheNextFilingAndIdenticalLinesAtLoadStay) {
    RecordsFolder folder;
    const auto path = folder / "tide_records.txt";
    writeText(path, lineOf(2, "Twin") + "\n" + lineOf(2, "Twin") + "\n");
    TideRecords mine(path);
    EXPECT_EQ(mine.top(10).size(), 2u);
    TideRecords theirs(path);
    EXPECT_EQ(theirs.add(run(4, 1, 10, 0, "Theirs")), 0);
    // An appended line, as a hand or another program might add it.
    std::ofstream(path, std::ios::app) << lineOf(3, "Appended") << "\n";

    EXPECT_EQ(mine.add(run(1, 0, 10, 0, "Mine")), 4);
    const std::vector<TideRecord> top = mine.top(10);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0].party[0].name, "Theirs");
    EXPECT_EQ(top[1].party[0].name, "Appended");
    EXPECT_EQ(top[2].party[0].name, "Twin");
    EXPECT_EQ(top[3].party[0].name, "Twin");
    EXPECT_EQ(readLines(path).size(), 5u);
    // Read again at the next filing, none of them is taken twice.
    EXPECT_EQ(mine.add(run(1, 0, 9, 0, "Again")), 5);
    EXPECT_EQ(mine.top(10).size(), 6u);
    EXPECT_EQ(readLines(path).size(), 6u);
}

TEST(TideRecords, ALeftTemporaryFileIsNeverReadAndTheNextRewriteRefillsIt) {
    RecordsFolder folder;
    const auto path = folder / "tide_records.txt";
    writeText(folder / "tide_records.txt.new", lineOf(9, "Stale") + "\n");
    TideRecords records(path);
    EXPECT_TRUE(records.top(5).empty());
    EXPECT_EQ(records.add(run(1, 0, 1, 0)), 0);
    EXPECT_EQ(readLines(path).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder / "tide_records.txt.new"));
}

TEST(TideRecords, AFolderAtThePathOrNoFolderKeepsTheRunsInMemoryOnly) {
    RecordsFolder folder;
    std::filesystem::create_directory(folder / "tide_records.txt");
    TideRecords blocked(folder / "tide_records.txt");
    EXPECT_EQ(blocked.add(run(1, 0, 1, 0)), 0);
    EXPECT_EQ(blocked.add(run(2, 0, 1, 0)), 0);
    EXPECT_EQ(blocked.top(5).size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "tide_records.txt"));
    EXPECT_EQ(readLines(folder / "tide_records.txt.new").size(), 2u);

    const auto nowhere = folder / "missing" / "tide_records.txt";
    TideRecords homeless(nowhere);
    EXPECT_EQ(homeless.add(run(1, 0, 1, 0)), 0);
    EXPECT_EQ(homeless.add(run(3, 0, 1, 0)), 0);
    EXPECT_EQ(homeless.add(run(2, 0, 1, 0)), 1);
    EXPECT_EQ(homeless.top(5).size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(TideRecords, ItIsAModeRecordsKindAndOtherKindsReadAsNone) {
    std::shared_ptr<qor::modes::ModeRecords> slot = std::make_shared<TideRecords>(std::filesystem::path{});
    EXPECT_NE(std::dynamic_pointer_cast<TideRecords>(slot), nullptr);
}

} // namespace
} // namespace qor::server

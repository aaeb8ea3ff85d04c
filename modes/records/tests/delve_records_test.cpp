// The Delving mode's records file: its lines, the ranking by depth, the
// version, and filing with the merge of other writers' lines.

#include "modes/records/delve_records.h"
#include "records_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server {
namespace {

using testing::readLines;
using testing::readText;
using testing::RecordsFolder;
using testing::writeText;

DelveRecord delve(std::int32_t depth, std::string name = "Ann") {
    DelveRecord r;
    r.depth = depth;
    r.act = (depth - 1) / 6 + 1;
    r.date = "2026-12-29";
    r.difficulty = "Normal";
    r.party.push_back({std::move(name), 129});
    return r;
}

std::vector<std::int32_t> depths(const DelveRecords& records) {
    std::vector<std::int32_t> out;
    for (const DelveRecord& r : records.top(1000))
        out.push_back(r.depth);
    return out;
}

TEST(DelveRecordLine, FieldsAndMembers) {
    const DelveRecord r = parseDelveRecord("12abc|2x|2026-01-01|Hard|A:1,nocolon,:0,a:b:129,,C:7|extra");
    EXPECT_EQ(r.depth, 12);
    EXPECT_EQ(r.act, 2);
    EXPECT_EQ(r.date, "2026-01-01");
    EXPECT_EQ(r.difficulty, "Hard");
    ASSERT_EQ(r.party.size(), 4u);
    EXPECT_EQ(r.party[0].name, "A");
    EXPECT_EQ(r.party[0].playerClass, 1);
    EXPECT_EQ(r.party[1].name, "");
    EXPECT_EQ(r.party[1].playerClass, 0);
    EXPECT_EQ(r.party[2].name, "a:b");
    EXPECT_EQ(r.party[2].playerClass, 129);
    EXPECT_EQ(r.party[3].playerClass, 2);
    EXPECT_EQ(delveRecordLine(r), "12|2|2026-01-01|Hard|A:1,:0,a_b:129,C:2");

    for (const char* bad : {"3|1|d|h", "x|1|d|h|A:1", "3|y|d|h|A:1", "0|1|d|h|A:1", "-4|1|d|h|A:1", ""})
        EXPECT_LT(parseDelveRecord(bad).depth, 1) << bad;
}

TEST(DelveRecordLine, SeparatorsInTextsBecomeUnderscores) {
    DelveRecord r = delve(3, "x|y,z:w\nv");
    r.date = "20:26";
    r.difficulty = "a|b";
    EXPECT_EQ(delveRecordLine(r), "3|1|20_26|a_b|x_y_z_w_v:129");
}

TEST(DelveRecords, NoFileThenTheFirstFilingWritesOneLineAndRaisesTheVersion) {
    RecordsFolder folder;
    const auto path = folder / "delve_records.txt";
    DelveRecords records(path);
    EXPECT_EQ(records.deepest(), 0);
    EXPECT_TRUE(records.top(10).empty());
    EXPECT_EQ(records.version(), 0u);
    EXPECT_EQ(records.add(delve(1)), 0);
    EXPECT_EQ(records.version(), 1u);
    EXPECT_EQ(records.deepest(), 1);
    EXPECT_EQ(readLines(path), (std::vector<std::string>{delveRecordLine(delve(1))}));
}

TEST(DelveRecords, ANewDelveGoesAfterEveryHeldOneOfItsDepth) {
    struct Case {
        std::int32_t depth;
        int place;
    };
    for (const Case c : {Case{9, 3}, Case{13, 0}, Case{4, 4}, Case{5, 3}}) {
        DelveRecords records({});
        for (const std::int32_t d : {12, 9, 9, 4})
            records.add(delve(d, "held"));
        EXPECT_EQ(records.add(delve(c.depth, "new")), c.place) << c.depth;
        EXPECT_EQ(records.top(10)[static_cast<std::size_t>(c.place)].party[0].name, "new");
    }
}

TEST(DelveRecords, AtAHundredAShallowerDelveIsRefusedYetCountedAndWritten) {
    RecordsFolder folder;
    const auto path = folder / "delve_records.txt";
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += delveRecordLine(delve(10 + i % 40, "P" + std::to_string(i))) + "\n";
    writeText(path, text + "nonsense\n");
    DelveRecords records(path);
    ASSERT_EQ(depths(records).size(), 100u);
    EXPECT_EQ(records.deepest(), 49);
    EXPECT_EQ(records.add(delve(2)), -1);
    EXPECT_EQ(records.version(), 1u);
    EXPECT_EQ(readLines(path).size(), 100u); // rewritten: the bad line and the shallowest went
    EXPECT_EQ(records.add(delve(0)), -1);
    EXPECT_EQ(records.add(delve(-3)), -1);
    EXPECT_EQ(records.version(), 1u);
}

TEST(DelveRecords, ADepthOfZeroLeavesTheFileAsItWas) {
    RecordsFolder folder;
    const auto path = folder / "delve_records.txt";
    writeText(path, "5|1|d|h|A:1\nbad\n");
    DelveRecords records(path);
    EXPECT_EQ(records.add(delve(0)), -1);
    EXPECT_EQ(readText(path), "5|1|d|h|A:1\nbad\n");
}

TEST(DelveRecords, ADelveWithoutMembersIsFiledAndReadsBackWithout) {
    RecordsFolder folder;
    const auto path = folder / "delve_records.txt";
    DelveRecord nobody = delve(7);
    nobody.party.clear();
    DelveRecords records(path);
    EXPECT_EQ(records.add(nobody), 0);
    EXPECT_EQ(readLines(path), (std::vector<std::string>{"7|2|2026-12-29|Normal|"}));
    DelveRecords again(path);
    ASSERT_EQ(again.top(5).size(), 1u);
    EXPECT_TRUE(again.top(5)[0].party.empty());
}

TEST(DelveRecords, FilingsMergeWhatOtherObjectsWroteOnce) {
    RecordsFolder folder;
    const auto path = folder / "delve_records.txt";
    DelveRecords slotOne(path);
    DelveRecords slotTwo(path);
    EXPECT_EQ(slotTwo.add(delve(8, "Two")), 0);
    EXPECT_EQ(slotOne.add(delve(6, "One")), 1);
    EXPECT_EQ(slotTwo.add(delve(3, "Two again")), 2);
    EXPECT_EQ(slotOne.add(delve(20, "One again")), 0);
    EXPECT_EQ(depths(slotOne), (std::vector<std::int32_t>{20, 8, 6, 3}));
    EXPECT_EQ(readLines(path).size(), 4u);
    EXPECT_EQ(slotOne.version(), 2u);
}

} // namespace
} // namespace qor::server

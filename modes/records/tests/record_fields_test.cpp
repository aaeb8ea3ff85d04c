// The pieces both records files share: splitting, cleaning, the two ways of
// reading a number, the member class byte and the bounded line reader.

#include "modes/records/record_fields.h"
#include "modes/records/record_file.h"
#include "records_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server {
namespace {

using testing::RecordsFolder;
using testing::writeText;

std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    for (std::string_view f : splitFields(text, sep))
        out.emplace_back(f);
    return out;
}

TEST(RecordFields, SplitCountsEmptyFieldsButAnEmptyTextHasNone) {
    EXPECT_TRUE(split("", '|').empty());
    EXPECT_EQ(split("a", '|'), (std::vector<std::string>{"a"}));
    EXPECT_EQ(split("a||b|", '|'), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(split("|", '|'), (std::vector<std::string>{"", ""}));
}

TEST(RecordFields, CleaningReplacesTheSeparatorsAndLineBreaksOnly) {
    EXPECT_EQ(cleanRecordText("a|b,c:d\ne\rf"), "a_b_c_d_e_f");
    EXPECT_EQ(cleanRecordText("Gr\xC3\xBCn \t!"), "Gr\xC3\xBCn \t!");
}

TEST(RecordFields, StrictAndLenientNumbers) {
    struct Case {
        const char* field;
        std::optional<std::int32_t> strict;
        std::int32_t lenient; // within -100 to 100
    };
    const Case cases[] = {
        {"42", 42, 42},
        {"  -7xyz", -7, -7},
        {"+5", 5, 5},
        {"\t12 34", 12, 12},
        {"", std::nullopt, 0},
        {"abc", std::nullopt, 0},
        {"-", std::nullopt, 0},
        {"2147483647", 2147483647, 100},
        {"-2147483648", -2147483647 - 1, -100},
        {"2147483648", std::nullopt, 100},
        {"99999999999999999999999", std::nullopt, 100},
        {"-99999999999999999999999", std::nullopt, -100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readStrictNumber(c.field), c.strict) << c.field;
        EXPECT_EQ(readLenientNumber(c.field, -100, 100), c.lenient) << c.field;
    }
}

TEST(RecordFields, ClassByteKeepsTheOwnClientBitAndMapsStrangeClassesToConjurer) {
    EXPECT_EQ(readClassByte("0"), 0);
    EXPECT_EQ(readClassByte("1"), 1);
    EXPECT_EQ(readClassByte("129"), 129);
    EXPECT_EQ(readClassByte("3"), 3);
    EXPECT_EQ(readClassByte("7"), 2);
    EXPECT_EQ(readClassByte("135"), 130);
    EXPECT_EQ(readClassByte("x"), 0);
    EXPECT_EQ(readClassByte("-1"), 0x82); // all bits set: class 127 reads as a conjurer
}

TEST(RecordFile, LinesPastTheirBoundAreSkippedWholeAndTheNextOneIsRead) {
    RecordsFolder folder;
    const auto path = folder / "lines.txt";
    const std::string longest(kMaxRecordLine, 'a');
    writeText(path, "one\n" + std::string(kMaxRecordLine + 1, 'x') + "\n" + longest + "\n\ntwo");
    std::vector<std::string> lines;
    EXPECT_TRUE(readRecordLines(path, [&](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", longest, "", "two"}));
    EXPECT_FALSE(readRecordLines(folder / "missing.txt", [](std::string_view) {}));
    EXPECT_FALSE(readRecordLines(folder.path(), [](std::string_view) {}));
}

TEST(RecordFile, ARewriteGoesThroughTheNewFileAndAFailedRenameLeavesBoth) {
    RecordsFolder folder;
    const auto path = folder / "r.txt";
    replaceRecordFile(path, "a\n");
    EXPECT_EQ(testing::readText(path), "a\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "r.txt.new"));
    std::filesystem::create_directory(folder / "d.txt");
    replaceRecordFile(folder / "d.txt", "b\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "d.txt"));
    EXPECT_EQ(testing::readText(folder / "d.txt.new"), "b\n");
}

} // namespace
} // namespace qor::server

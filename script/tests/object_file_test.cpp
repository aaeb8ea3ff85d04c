#include "script/object_file.h"

#include "qor/core/format_error.h"
#include "script/tests/script_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qor::script {
namespace {

using test::FileBuilder;
using test::makeFunction;
using test::makeProgram;

FileBuilder header(std::vector<std::string> strings = {}) {
    FileBuilder b;
    b.tag("SCRIPT03").tag("STRG").u32(static_cast<std::uint32_t>(strings.size()));
    for (const std::string& s : strings)
        b.text(s);
    return b;
}

Program read(const FileBuilder& b) {
    return readProgram(b.bytes.data(), b.bytes.size());
}

std::string readError(const std::vector<std::uint8_t>& bytes) {
    try {
        readProgram(bytes.data(), bytes.size());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(read)";
}

TEST(ObjectFile, WritesTheLayoutFieldByField) {
    Program p;
    p.strings = {"Hi"};
    p.functions.push_back(makeFunction("GLOBAL", {0, 1}, {72}));
    p.functions.push_back(makeFunction("GLOBAL", {1, 1}, {4, 7, 72}));
    p.functions.push_back(makeFunction("Go", {1}, {71, 72}));
    p.functions[2].resultWords = 1;
    p.functions[2].argumentWords = 1;
    p.functions[2].unusedWord = 0xDEADBEEF;

    FileBuilder expected = header({"Hi"});
    expected.tag("CODE").u32(3).function("GLOBAL", {1}, {72}).function("GLOBAL", {1, 1}, {4, 7, 72});
    expected.tag("FUNC").text("Go").u32(1).u32(1).tag("SYMB").u32(1).u32(0xDEADBEEF).u32(1);
    expected.tag("DATA").u32(8).words({71, 72}).tag("DONE");
    EXPECT_EQ(writeProgram(p), expected.bytes);

    Program back = readProgram(expected.bytes);
    EXPECT_EQ(back.strings, p.strings);
    EXPECT_EQ(back.functions, p.functions);
    EXPECT_EQ(back.indexedCount, 3u);
}

TEST(ObjectFile, HandBuiltProgramsWriteReadAndWriteTheSameBytes) {
    std::vector<Program> programs;
    programs.emplace_back(); // the empty program
    // Function 0 with no stored symbols, annotated names, odd strings.
    programs.push_back(makeProgram(
        {"Hi", "", "q\"\\\n\xC3\xA9"}, 0, 4,
        {makeFunction("Door%Gate", {1, 1, 3}, {0, 0, 1, 72}), makeFunction("Move%Spot%120%-4", {}, {69, 0, 72})}));
    programs.push_back(makeProgram({}, 2, 4, {makeFunction("Start%", {1}, {})}));
    // Functions but no strings.
    programs.push_back(makeProgram({}, 0, 0));

    for (const Program& p : programs) {
        std::vector<std::uint8_t> bytes = writeProgram(p);
        Program back = readProgram(bytes);
        EXPECT_EQ(writeProgram(back), bytes);
        EXPECT_EQ(back.strings, p.strings);
        ASSERT_EQ(back.functions.size(), p.functions.size());
        for (std::size_t i = 0; i < p.functions.size(); ++i) {
            EXPECT_EQ(back.functions[i].symbolSizes, p.functions[i].symbolSizes) << i;
            EXPECT_EQ(back.functions[i].symbolOffsets, p.functions[i].symbolOffsets) << i;
            EXPECT_EQ(back.functions[i].localWords, p.functions[i].localWords) << i;
            EXPECT_EQ(back.functions[i].code, p.functions[i].code) << i;
        }
    }
    EXPECT_TRUE(writeProgram(programs[0]).empty());
    Program empty = readProgram(nullptr, 0);
    EXPECT_TRUE(empty.strings.empty());
    EXPECT_TRUE(empty.functions.empty());
    EXPECT_EQ(empty.indexedCount, Program::kNeverIndexed);

    // A program of functions and no strings stores a string count of 0.
    std::vector<std::uint8_t> noStrings = writeProgram(programs[3]);
    EXPECT_EQ(std::vector<std::uint8_t>(noStrings.begin() + 12, noStrings.begin() + 16),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(ObjectFile, FunctionZeroWithoutSymbolsGetsItsPlaceholder) {
    Program p;
    p.functions.push_back(makeFunction("GLOBAL", {}, {})); // not even the placeholder
    std::vector<std::uint8_t> bytes = writeProgram(p);
    FileBuilder expected = header();
    expected.tag("CODE").u32(1).function("GLOBAL", {}, {}).tag("DONE");
    EXPECT_EQ(bytes, expected.bytes);
    Program back = readProgram(bytes);
    EXPECT_EQ(back.functions[0].symbolSizes, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(back.functions[0].symbolOffsets, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(back.functions[0].localWords, 0u);
}

TEST(ObjectFile, SymbolOffsetsAreRunningSums) {
    FileBuilder b = header();
    b.tag("CODE").u32(3).function("GLOBAL", {2, 5}, {}).function("GLOBAL", {}, {}).function("F", {1, 10, 1}, {});
    b.tag("DONE");
    Program p = read(b);
    EXPECT_EQ(p.functions[0].symbolSizes, (std::vector<std::uint32_t>{0, 2, 5}));
    EXPECT_EQ(p.functions[0].symbolOffsets, (std::vector<std::uint32_t>{0, 0, 2}));
    EXPECT_EQ(p.functions[0].localWords, 7u);
    EXPECT_EQ(p.functions[2].symbolOffsets, (std::vector<std::uint32_t>{0, 1, 11}));
    EXPECT_EQ(p.functions[2].localWords, 12u);
}

TEST(ObjectFile, LossyReadsCutAtNulRoundCodeUpAndDropTrailingBytes) {
    FileBuilder b = header({std::string("a\0b", 3), "ok"});
    b.tag("CODE").u32(1);
    b.tag("FUNC").text(std::string("F\0x", 3)).u32(0).u32(0).tag("SYMB").u32(0).u32(0);
    b.tag("DATA").u32(6);
    for (std::uint8_t byte : {1, 2, 3, 4, 5, 6})
        b.bytes.push_back(byte);
    b.tag("DONE").tag("trailing junk");
    Program p = read(b);
    EXPECT_EQ(p.strings, (std::vector<std::string>{"a", "ok"}));
    EXPECT_EQ(p.functions[0].name, "F");
    EXPECT_EQ(p.functions[0].code, (std::vector<std::uint32_t>{0x04030201, 0x00000605}));

    FileBuilder rewritten = header({"a", "ok"});
    rewritten.tag("CODE").u32(1).function("F", {}, {0x04030201, 0x00000605}).tag("DONE");
    EXPECT_EQ(writeProgram(p), rewritten.bytes);
}

TEST(ObjectFile, NamesUpTo1023BytesRead) {
    for (std::size_t length : {1023u, 1024u}) {
        FileBuilder b = header();
        b.tag("CODE").u32(1).function(std::string(length, 'n'), {}, {}).tag("DONE");
        if (length == 1023) {
            EXPECT_EQ(read(b).functions[0].name.size(), 1023u);
        } else {
            EXPECT_EQ(readError(b.bytes), "script: a function's name is over 1023 bytes");
            // The writer writes any name.
            Program p;
            p.functions.push_back(makeFunction(std::string(length, 'n'), {}));
            EXPECT_EQ(writeProgram(p), b.bytes);
        }
    }
}

// Three empty functions, then function 3 with these stored sizes.
std::vector<std::uint8_t> withFunction3Sizes(std::vector<std::uint32_t> sizes,
                                             std::vector<std::uint32_t> function2Sizes = {}) {
    FileBuilder b = header();
    b.tag("CODE").u32(4).function("GLOBAL", {}, {}).function("GLOBAL", {}, {});
    b.function("Two", std::move(function2Sizes), {}).function("Three", std::move(sizes), {}).tag("DONE");
    return b.bytes;
}

TEST(ObjectFile, LocalsAreBoundedPerFunctionAndTogether) {
    // Exactly 4,194,304 words read, alone and shared between functions.
    EXPECT_EQ(readProgram(withFunction3Sizes({0x400000})).functions[3].localWords, 0x400000u);
    EXPECT_EQ(readProgram(withFunction3Sizes({0x100000}, {0x300000})).functions[3].localWords, 0x100000u);

    struct Case {
        std::vector<std::uint32_t> three, two;
        const char* error;
    };
    const Case cases[] = {
        {{0x400000, 1}, {}, "script: function 3's locals are too big"},
        {{0x400001}, {}, "script: function 3's locals are too big"},
        // Summed in 32 bits these would wrap to 1 word.
        {{0xFFFFFFFF, 2}, {}, "script: function 3's locals are too big"},
        {{0x80000000, 0x80000000, 1}, {}, "script: function 3's locals are too big"},
        // Each fits; together they do not.
        {{0x100001}, {0x300000}, "script: the functions' locals are too big together"},
        {{0x400000}, {1}, "script: the functions' locals are too big together"},
        // A single function over the limit keeps its own text.
        {{0x400001}, {0x300000}, "script: function 3's locals are too big"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readError(withFunction3Sizes(c.three, c.two)), c.error) << c.three.size();
}

TEST(ObjectFile, DamagedFilesGiveTheirTextAndOffset) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    std::vector<Case> cases;

    {
        FileBuilder b;
        b.tag("SCRIPT02").tag("STRG").u32(0).tag("CODE").u32(0).tag("DONE");
        cases.push_back({"old tag", b.bytes, "script: expected SCRIPT03 at 0"});
    }
    {
        FileBuilder b;
        b.tag("SCRI");
        cases.push_back({"short tag", b.bytes, "script: truncated at 0"});
    }
    {
        FileBuilder b;
        b.tag("SCRIPT03").tag("STRX");
        cases.push_back({"strings tag", b.bytes, "script: expected STRG at 8"});
    }
    {
        FileBuilder b;
        b.tag("SCRIPT03").tag("STRG").u32(5).words({1, 2, 3, 4});
        cases.push_back({"string count", b.bytes, "script: count 5 past the end at 16"});
    }
    {
        // The third string's length at 28, its bytes at 32.
        FileBuilder b = header();
        b.bytes[12] = 3;
        b.text("ab").text("cd").u32(5).tag("xy");
        cases.push_back({"inside a string", b.bytes, "script: truncated at 32"});
        b.bytes.resize(30);
        cases.push_back({"inside a length", b.bytes, "script: truncated at 28"});
    }
    {
        FileBuilder b = header();
        b.tag("CODX");
        cases.push_back({"code tag", b.bytes, "script: expected CODE at 16"});
    }
    {
        FileBuilder b = header();
        b.tag("CODE").u32(1).tag("FU").u32(0).tag("NC");
        cases.push_back({"nul in a tag", b.bytes, "script: expected FUNC at 24"});
    }
    {
        FileBuilder b = header();
        b.tag("CODE").u32(1000000).function("GLOBAL", {}, {}).tag("DONE");
        std::size_t at = b.size() - 4;
        cases.push_back({"function count", b.bytes, "script: expected FUNC at " + std::to_string(at)});
        b.bytes.resize(at);
        cases.push_back({"function count at end", b.bytes, "script: truncated at " + std::to_string(at)});
    }
    {
        FileBuilder b = header();
        b.tag("CODE").u32(1).tag("FUNC").text("F").u32(0).u32(0).tag("SYMB").u32(5).u32(0);
        std::size_t at = b.size();
        b.words({1, 1, 1, 1});
        cases.push_back({"symbol count", b.bytes, "script: count 5 past the end at " + std::to_string(at)});
    }
    {
        FileBuilder b = header();
        b.tag("CODE").u32(1).tag("FUNC").text("F").u32(0).u32(0).tag("SYMB").u32(0).u32(0);
        std::size_t at = b.size();
        b.tag("DATX").u32(0).tag("DONE");
        cases.push_back({"data tag", b.bytes, "script: expected DATA at " + std::to_string(at)});
    }
    {
        FileBuilder b = header();
        b.tag("CODE").u32(1).tag("FUNC").text("F").u32(0).u32(0).tag("SYMB").u32(0).u32(0).tag("DATA").u32(12);
        std::size_t at = b.size();
        b.words({72, 72});
        cases.push_back({"code bytes", b.bytes, "script: truncated at " + std::to_string(at)});
    }
    {
        FileBuilder b = header();
        b.tag("CODE").u32(1).function("F", {}, {72});
        std::size_t at = b.size();
        cases.push_back({"no end tag", b.bytes, "script: truncated at " + std::to_string(at)});
        b.tag("DONX");
        cases.push_back({"bad end tag", b.bytes, "script: expected DONE at " + std::to_string(at)});
    }
    {
        FileBuilder b = header();
        b.tag("CODE").u32(1).tag("FUNC").u32(100).tag("short");
        cases.push_back({"name bytes", b.bytes, "script: truncated at 32"});
    }

    for (const Case& c : cases) {
        std::string error = readError(c.bytes);
        EXPECT_EQ(error, c.error) << c.what;
        // Data errors are FormatErrors.
        EXPECT_THROW(readProgram(c.bytes), qor::FormatError) << c.what;
    }
}

TEST(ObjectFile, NameAnnotations) {
    struct Case {
        std::string name;
        std::optional<NameAnnotation> annotation;
    };
    const Case cases[] = {
        {"Door%Gate", NameAnnotation{"%Gate", 0, 0}},
        {"Move%Spot%120%-4", NameAnnotation{"%Spot", 120, -4}},
        {"Open%%Hall", NameAnnotation{"%Hall", 0, 0}},
        {"Start%", NameAnnotation{"%(null)", 0, 0}},
        {"%Gate", NameAnnotation{"%(null)", 0, 0}},
        {"A%B% 12x%+7%99", NameAnnotation{"%B", 12, 7}},
        {"A%B%abc", NameAnnotation{"%B", 0, 0}},
        {"A%B%4294967297%-2147483649", NameAnnotation{"%B", 1, 2147483647}},
        {"%%%", std::nullopt},
        {"Plain", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        Program p;
        p.functions.push_back(makeFunction(c.name, {}));
        Program back = readProgram(writeProgram(p));
        EXPECT_EQ(back.functions[0].annotation, c.annotation) << c.name;
        EXPECT_EQ(back.functions[0].name, c.name);
    }
}

TEST(ObjectFile, FindFunctionGivesTheFirstOfEqualNames) {
    Program p = makeProgram({}, 0, 4,
                            {makeFunction("Dup", {}), makeFunction("Other", {}), makeFunction("Dup", {}),
                             makeFunction(std::string("Nul\0", 4), {})});
    ASSERT_EQ(p.indexedCount, Program::kNeverIndexed); // built by hand: searched linearly
    auto lookups = [&] {
        return std::vector<std::optional<std::size_t>>{
            p.findFunction("Dup"), p.findFunction("Other"), p.findFunction("GLOBAL"),
            p.findFunction("dup"), p.findFunction("Nul"),   p.findFunction(std::string("Nul\0", 4))};
    };
    const std::vector<std::optional<std::size_t>> expected = {2, 3, 0, std::nullopt, std::nullopt, 5};
    EXPECT_EQ(lookups(), expected);
    p.rebuildFunctionIndex();
    EXPECT_EQ(p.indexedCount, p.functions.size());
    EXPECT_EQ(p.functionIndex.at("Dup"), 2u);
    EXPECT_EQ(lookups(), expected);

    // Read from a file, the index is built and holds the first of equal names.
    Program back = readProgram(writeProgram(p));
    EXPECT_EQ(back.indexedCount, back.functions.size());
    EXPECT_EQ(back.findFunction("Dup"), 2u);
}

TEST(ObjectFile, ACurrentIndexIsTrustedAndAStaleOneIsNot) {
    Program p = makeProgram({}, 0, 0, {makeFunction("A", {})});
    p.rebuildFunctionIndex();
    // Renamed without a rebuild: the index is current by count and is trusted.
    p.functions[2].name = "B";
    EXPECT_EQ(p.findFunction("A"), 2u);
    EXPECT_EQ(p.findFunction("B"), std::nullopt);
    // A function added: the count differs and the search walks the functions.
    p.functions.push_back(makeFunction("C", {}));
    EXPECT_EQ(p.findFunction("B"), 2u);
    EXPECT_EQ(p.findFunction("C"), 3u);
}

} // namespace
} // namespace qor::script

// print's sink, the cut of long lines and the bound on lines and bytes a
// second.
#include "luau/script_output.h"

#include "runtime_fixture.h"

#include <string>
#include <vector>

namespace {

using qor::luau::cutOutputLine;
using qor::luau::kMaxOutputLineBytes;
using qor::luau::OutputRate;

struct Printed {
    std::vector<std::pair<std::string, std::size_t>> lines;
    static void sink(void* self, std::string_view head, std::size_t size) {
        static_cast<Printed*>(self)->lines.emplace_back(std::string(head), size);
    }
};

TEST(Print, WritesToTheOutputUntilASinkIsSetThenOnlyToTheSink) {
    Runtime rt;
    rt.sandbox();
    testing::internal::CaptureStdout();
    EXPECT_EQ(rt.run("print('a', 1, nil, true) return 'ok'"), "ok");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\t1\tnil\ttrue\n");

    Printed printed;
    qor::luau::setPrintSink(rt.state(), &Printed::sink, &printed);
    testing::internal::CaptureStdout();
    expectAll(rt, {
                      {"print('a', 1, nil, true) return 'ok'", "ok"},
                      {"print() return 'ok'", "ok"},
                      {"print(setmetatable({}, {__tostring = function() return 'shown' end})) return 'ok'", "ok"},
                      // A huge text costs the sink only its first bytes.
                      {"print(string.rep('x', 1e6), 'tail') return 'ok'", "ok"},
                  });
    EXPECT_EQ(rt.run("print(setmetatable({}, {__tostring = function() return {} end}))").rfind("error: ", 0), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(printed.lines.size(), 4u);
    EXPECT_EQ(printed.lines[0], std::make_pair(std::string("a\t1\tnil\ttrue"), std::size_t{12}));
    EXPECT_EQ(printed.lines[1], std::make_pair(std::string(), std::size_t{0}));
    EXPECT_EQ(printed.lines[2].first, "shown");
    EXPECT_GT(printed.lines[3].first.size(), kMaxOutputLineBytes);
    EXPECT_LT(printed.lines[3].first.size(), kMaxOutputLineBytes + 64);
    EXPECT_EQ(printed.lines[3].second, 1000005u);
    EXPECT_EQ(cutOutputLine(printed.lines[3].first, printed.lines[3].second),
              std::string(kMaxOutputLineBytes, 'x') + "... (cut: 1000005 bytes in all)");

    qor::luau::setPrintSink(rt.state(), nullptr, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(rt.run("print('back') return 'ok'"), "ok");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "back\n");
}

TEST(Print, LongLinesAreCutWithTheirSizeNeverInsideAUtf8Sequence) {
    const std::string limit(kMaxOutputLineBytes, 'a');
    const std::string accented = std::string(kMaxOutputLineBytes - 1, 'a') + "\xC3\xA9tail";
    struct Case {
        std::string head;
        std::size_t size;
        std::string expected;
    };
    for (const Case& c : {
             Case{"short", 5, "short"},
             Case{limit, limit.size(), limit},
             Case{limit + "b", limit.size() + 1, limit + "... (cut: 4097 bytes in all)"},
             Case{accented, accented.size(),
                  std::string(kMaxOutputLineBytes - 1, 'a') + "... (cut: 4101 bytes in all)"},
             // Only the head of a longer line was kept.
             Case{limit + "bb", 1u << 20, limit + "... (cut: 1048576 bytes in all)"},
         }) {
        EXPECT_EQ(cutOutputLine(c.head, c.size), c.expected) << c.head.substr(0, 8) << " " << c.size;
    }
}

TEST(OutputRate, BoundsBothLinesAndBytesASecond) {
    // Fifty cut 1 MB lines every frame for a minute: a burst, then the bytes'
    // pace, well under a MB; a held-back count comes with the next line.
    OutputRate rate;
    const std::size_t line = cutOutputLine(std::string(kMaxOutputLineBytes + 1, 'x'), 1000000).size() + 1;
    std::size_t bytes = 0;
    std::uint64_t heldTold = 0;
    for (std::int64_t ms = 0; ms < 60000; ms += 33) {
        for (int i = 0; i < 50; ++i) {
            std::uint64_t held = 0;
            if (rate.take(ms, line, held))
                bytes += line;
            heldTold += held;
        }
    }
    EXPECT_LE(bytes, OutputRate::kBurstBytes + 60u * OutputRate::kBytesPerSecond);
    EXPECT_GE(bytes, 59u * OutputRate::kBytesPerSecond);
    EXPECT_GT(heldTold, 80000u);

    // Short lines meet the count first.
    OutputRate lines;
    int went = 0;
    for (int i = 0; i < 1000; ++i)
        went += lines.take(0, 10, heldTold) ? 1 : 0;
    EXPECT_EQ(went, static_cast<int>(OutputRate::kBurstLines));
    went = 0;
    for (int i = 0; i < 1000; ++i)
        went += lines.take(1000, 10, heldTold) ? 1 : 0;
    EXPECT_EQ(went, static_cast<int>(OutputRate::kLinesPerSecond));
    // A line longer than the whole burst still goes once the allowance is full.
    OutputRate huge;
    EXPECT_TRUE(huge.take(0, 10u << 20, heldTold));
    EXPECT_FALSE(huge.take(1, 10u << 20, heldTold));
    EXPECT_TRUE(huge.take(60000, 10u << 20, heldTold));
}

} // namespace

// A UI script's print goes to the game's log, bounded in lines and bytes a
// second, and never holds the client's frames, however slow the log's
// writer.
#include "modes/client/script_ui_client.h"

#include "client/headless_client.h"
#include "luau/script_output.h"
#include "modes/script/luau_vm.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using qor::modes::script::LuauVm;
using qor::modes::script::ScriptUiClient;

constexpr const char* kFlood = R"(
local big = string.rep("P", 1e6)
return { tick = function() for i = 1, 50 do print(big, i) end end }
)";

struct Written {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    bool held = false;
};

std::function<void(const std::string&)> writerInto(const std::shared_ptr<Written>& written) {
    return [written](const std::string& line) {
        std::unique_lock lock(written->mutex);
        written->changed.wait(lock, [&] { return !written->held; });
        written->lines.push_back(line);
    };
}

TEST(UiPrint, AFloodOfHugeLinesReachesTheLogBoundedAndNeverTheOutput) {
    qor::testdata::TempFolder folder("qor-ui-print");
    qor::client::HeadlessClient network(qor::client::PlayerProfile{}, nullptr, folder.path(), folder.path());
    auto written = std::make_shared<Written>();
    testing::internal::CaptureStdout();
    {
        ScriptUiClient ui(network, LuauVm::Limits{});
        ui.setLog(writerInto(written));
        ASSERT_TRUE(ui.setUi("flood", "Flood", 4, kFlood)) << ui.errorText();
        // A minute of frames at 60 a second.
        for (std::uint64_t ms = 1000; ms < 61000; ms += 16)
            ui.frame(ms);
        EXPECT_TRUE(ui.running()) << ui.errorText();
    } // the client's end waits for its queued lines
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::lock_guard lock(written->mutex);
    ASSERT_FALSE(written->lines.empty());
    EXPECT_EQ(written->lines.front(), "ui script (flood): " + std::string(qor::luau::kMaxOutputLineBytes, 'P') +
                                          "... (cut: 1000002 bytes in all)");
    std::size_t bytes = 0;
    for (const std::string& line : written->lines)
        bytes += line.size() + 1;
    EXPECT_LT(bytes, 1000000u);
    EXPECT_GT(bytes, 200000u);
    EXPECT_TRUE(std::any_of(written->lines.begin(), written->lines.end(), [](const std::string& line) {
        return line.ends_with(" lines of its print held back: too many)");
    }));
}

TEST(UiPrint, AWriterThatNeverReturnsHoldsNoFrame) {
    // The log's reader has stopped: the frames go on, the lines queue up to
    // the queue's bound, and once the reader comes back they are written
    // with a count of those dropped.
    qor::testdata::TempFolder folder("qor-ui-print");
    qor::client::HeadlessClient network(qor::client::PlayerProfile{}, nullptr, folder.path(), folder.path());
    auto written = std::make_shared<Written>();
    written->held = true;
    {
        ScriptUiClient ui(network, LuauVm::Limits{});
        ui.setLog(writerInto(written));
        ASSERT_TRUE(ui.setUi("flood", "Flood", 4, kFlood)) << ui.errorText();
        // Frames far apart: every one lets a few lines past the rate, more
        // than the queue holds.
        for (std::uint64_t ms = 1000; ms < 2000 * 1000; ms += 1000)
            ui.frame(ms);
        EXPECT_TRUE(ui.running()) << ui.errorText();
        {
            std::lock_guard lock(written->mutex);
            EXPECT_TRUE(written->lines.empty());
            written->held = false;
        }
        written->changed.notify_all();
    }
    std::lock_guard lock(written->mutex);
    ASSERT_FALSE(written->lines.empty());
    std::size_t bytes = 0;
    for (const std::string& line : written->lines)
        bytes += line.size();
    // What the writer took before it stuck, and what the queue held after.
    EXPECT_LE(bytes, 2 * qor::luau::LineQueue::kQueuedBytes + qor::luau::OutputRate::kBurstBytes);
    EXPECT_NE(written->lines.back().find("lines of script output dropped"), std::string::npos)
        << written->lines.back().substr(0, 80);
}

} // namespace

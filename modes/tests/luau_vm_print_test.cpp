// A game script's print with no log of its own: cut and bounded on its way
// to the standard output, never the megabytes a script hands it.
#include "modes/script/luau_vm.h"

#include "luau/script_output.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <string>
#include <thread>

namespace {

using qor::modes::script::LuauVm;

TEST(LuauVmPrint, AScriptWithNoLogPrintsCutAndBoundedLines) {
    LuauVm vm{LuauVm::Limits{}};
    testing::internal::CaptureStdout();
    std::string error;
    ASSERT_TRUE(vm.load("flood", "local big = string.rep('V', 1e6) for i = 1, 2000 do print(big, i) end", 0, error))
        << error;
    // The lines are written by the output's own thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(out.empty());
    EXPECT_NE(out.find(std::string(qor::luau::kMaxOutputLineBytes, 'V') + "... (cut: 1000002 bytes in all)\n"),
              std::string::npos);
    EXPECT_LE(out.size(), qor::luau::OutputRate::kBurstBytes + 2 * qor::luau::kMaxOutputLineBytes);
}

} // namespace

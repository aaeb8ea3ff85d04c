// A host's UI script that loops on long native work is stopped by the
// client's own budget at once, instead of freezing the joining client.
#include "modes/client/script_ui_client.h"

#include "client/headless_client.h"
#include "modes/script/luau_vm.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::modes::script::LuauVm;
using qor::modes::script::ScriptUiClient;

TEST(UiBudget, AUiScriptLoopingOnLongNativesIsStoppedAtOnce) {
    const char* scripts[] = {
        "local s = string.rep('abc', 500_000) while true do local _ = s:reverse() end",
        "local t = {} for i = 1, 200_000 do t[i] = i / 7 end while true do local _ = table.concat(t) end",
        "while true do pcall(error) end",
    };
    for (const char* script : scripts) {
        qor::testdata::TempFolder folder("qor-ui-budget");
        qor::client::HeadlessClient network(qor::client::PlayerProfile{}, nullptr, folder.path(), folder.path());
        // The limits a game's client gives a host's UI script.
        ScriptUiClient ui(network, LuauVm::Limits{});
        const std::int64_t start = qor::modes::script::threadCpuNanos();
        ui.setUi("hostile", "Hostile", 1, script);
        const std::int64_t cpuMs = (qor::modes::script::threadCpuNanos() - start) / 1000000;
        // Far below the seconds such a script held a client before, with
        // room for a loaded machine.
        EXPECT_LE(cpuMs, 1000) << script;
        EXPECT_NE(ui.errorText().find("ran too long"), std::string::npos) << script << ": " << ui.errorText();
    }
}

} // namespace

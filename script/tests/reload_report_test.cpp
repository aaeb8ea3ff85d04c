#include "script/reload_report.h"

#include <gtest/gtest.h>

namespace qor::script {
namespace {

TEST(ReloadReport, Summary) {
    ReloadReport r;
    r.globalsKept = 4;
    r.add(1, "why", 0);
    EXPECT_EQ(reloadSummary(r), "not reloaded");
    ReloadReport zero;
    zero.ok = true;
    zero.objectsWithVariables = 3; // alone it adds nothing
    EXPECT_EQ(reloadSummary(zero),
              "globals 0 kept, 0 new (0 initialised), 0 dropped; locals 0 kept; timers 0 remapped; 0 string values "
              "remapped");
    ReloadReport some = zero;
    some.dialogsCleared = 2;
    some.objectVariablesDropped = 1;
    some.localsReset = 1;
    some.timersCancelled = 5;
    some.handlersMissing = 3;
    EXPECT_EQ(reloadSummary(some),
              "globals 0 kept, 0 new (0 initialised), 0 dropped; locals 0 kept, 1 reset; timers 0 remapped, 5 "
              "cancelled; dialogs 0 remapped, 2 cleared; object variables 0 kept, 0 new, 1 dropped (on 3 objects); 0 "
              "string values remapped; 3 handlers name missing functions");
    some.objectVariablesReset = 2;
    EXPECT_NE(reloadSummary(some).find("0 new, 2 reset, 1 dropped (on 3 objects)"), std::string::npos);
}

TEST(ReloadReport, LinesKeepTheirOrder) {
    ReloadReport r;
    r.add(0, "first", sourcePosition(3, 7));
    r.add(1, "second", 0);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].position, 3u | (7ull << 32));
    EXPECT_EQ(r.lines[1].text, "second");
}

} // namespace
} // namespace qor::script

#pragma once

// Script test results as one text, the way the tests read them: the map's
// failure alone, or the map start's failures, then PASS or FAIL for each
// test with its problems indented, then the counts.

#include "script/script_tests.h"

#include <string>

namespace qor::script::test {

inline std::string scriptTestReport(const ScriptTestResults& results) {
    if (!results.mapError.empty())
        return "the map didn't load: " + results.mapError + "\n";
    std::string text;
    for (const std::string& f : results.mapStartFailures)
        text += "FAIL (map start): " + f + "\n";
    for (const ScriptTestResult& t : results.tests) {
        if (t.problems.empty() && !t.stopped) {
            text += "PASS " + t.name + "\n";
            continue;
        }
        text += "FAIL " + t.name + (t.stopped ? " (stopped: it ran too long)" : "") + "\n";
        for (const std::string& p : t.problems)
            text += "    " + p + "\n";
    }
    text += std::to_string(results.passed()) + " passed, " + std::to_string(results.failed()) + " failed\n";
    return text;
}

} // namespace qor::script::test

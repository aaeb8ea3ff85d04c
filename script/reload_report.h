#pragma once
// What a restart or hot reload of a running map script did: whether the new
// script is in place, counts of what was kept, remapped, reset or dropped, and
// lines (notes and problems) that explain single decisions.

#include <cstdint>
#include <string>
#include <vector>

namespace qor::script {

struct ReloadReport {
    struct Line {
        std::uint8_t kind = 0; // 0 a note, 1 a problem
        std::string text;      // one sentence, no full stop
        // The declaration's line in the low 32 bits, its column in the high
        // 32 bits; 0 for a line about no declaration.
        std::uint64_t position = 0;

        friend bool operator==(const Line&, const Line&) = default;
    };

    bool ok = false;
    std::int32_t globalsKept = 0;
    std::int32_t globalsNew = 0;
    std::int32_t globalsDropped = 0;
    std::int32_t globalsInitialised = 0;
    std::int32_t localsKept = 0;
    std::int32_t localsReset = 0;
    std::int32_t stringValuesRemapped = 0;
    std::int32_t timersRemapped = 0;
    std::int32_t timersCancelled = 0;
    std::int32_t dialogsRemapped = 0;
    std::int32_t dialogsCleared = 0;
    std::int32_t handlersMissing = 0;
    std::int32_t objectVariablesKept = 0;
    std::int32_t objectVariablesNew = 0;
    std::int32_t objectVariablesReset = 0;
    std::int32_t objectVariablesDropped = 0;
    std::int32_t objectsWithVariables = 0;
    std::vector<Line> lines;

    void add(std::uint8_t kind, std::string text, std::uint64_t position) {
        lines.push_back({kind, std::move(text), position});
    }
};

// "not reloaded", or the counts in one line.
std::string reloadSummary(const ReloadReport& report);

// The position of a declaration as a report line holds it.
constexpr std::uint64_t sourcePosition(std::uint32_t line, std::uint32_t column) {
    return line | (static_cast<std::uint64_t>(column) << 32);
}

} // namespace qor::script

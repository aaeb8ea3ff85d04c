#pragma once

// The lines the content packs queued while no sink took them: a sink that
// keeps them is put in and taken out again, which leaves the queue empty.

#include "qor/content/pack_registry.h"

#include <string>
#include <vector>

namespace qor::content::test {

inline std::vector<std::string> takeQueuedReports() {
    std::vector<std::string> lines;
    setReportSink([&lines](const std::string& line) { lines.push_back(line); });
    setReportSink({});
    return lines;
}

} // namespace qor::content::test

#pragma once

// Loading and merging a records file into the ranked list a records object
// holds, the same for every kind of record: lines that count are put in by
// rank one at a time, so that a file of any length never makes the list
// hold more than its limit.

#include "modes/records/ranked_list.h"
#include "modes/records/record_file.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::server {

// Every line of the file that counts, in file order, into held.
template <class Record, class Parse, class Counts, class Better>
void loadRecordFile(const std::filesystem::path& path, std::vector<Record>& held, std::size_t limit, Parse parse,
                    Counts counts, Better better) {
    readRecordLines(path, [&](std::string_view line) {
        Record r = parse(line);
        if (counts(r))
            keepRanked(held, std::move(r), limit, better, [](const Record&) {});
    });
}

// The lines of the file that count and that are, in written form, none of
// the records held, into held: the runs that other writers of the file filed
// since this object last read it. A line already held is not added again.
template <class Record, class Parse, class Counts, class LineOf, class Better>
void mergeRecordFile(const std::filesystem::path& path, std::vector<Record>& held, std::size_t limit, Parse parse,
                     Counts counts, LineOf lineOf, Better better) {
    if (path.empty())
        return;
    std::map<std::string, std::size_t> lines;
    for (const Record& r : held)
        ++lines[lineOf(r)];
    const auto forget = [&](const Record& r) {
        const auto it = lines.find(lineOf(r));
        if (it != lines.end() && --it->second == 0)
            lines.erase(it);
    };
    readRecordLines(path, [&](std::string_view text) {
        Record r = parse(text);
        if (!counts(r))
            return;
        std::string line = lineOf(r);
        if (lines.contains(line))
            return;
        if (keepRanked(held, std::move(r), limit, better, forget) < limit)
            ++lines[std::move(line)];
    });
}

} // namespace qor::server

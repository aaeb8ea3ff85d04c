#pragma once

// The Delving mode's records: the deepest delves of a host, ranked by depth,
// at most kMaxRecords of them, mirrored in a text file of one delve a line.
// Filings merge the file as the Tide records do, under the same lock, so
// that several slots or processes filing into one file lose no run.

#include "modes/registry/mode_records.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

struct DelveRecord {
    struct Member {
        std::string name;
        // Low seven bits the class; the top bit a player on this system's client.
        std::uint8_t playerClass = 0;
    };

    // The deepest level reached; a record counts from 1.
    std::int32_t depth = 0;
    std::int32_t act = 1;
    std::string date;
    std::string difficulty;
    std::vector<Member> party;
};

// One line of the file; a bad line gives a record of depth 0.
DelveRecord parseDelveRecord(std::string_view line);
// The record's line: five fields joined with "|", no line end.
std::string delveRecordLine(const DelveRecord& record);

class DelveRecords : public qor::modes::ModeRecords {
public:
    static constexpr std::size_t kMaxRecords = 100;

    // Reads the file, keeping the deepest kMaxRecords (equal depths in file
    // order); a missing or unreadable file gives none. An empty path keeps
    // the records in memory only.
    explicit DelveRecords(std::filesystem::path path);

    // Files a delve: the place it took from 0, or -1 when it was not kept
    // (a depth below 1, which changes nothing, or a place past the best 100).
    // Every filing of a depth of 1 or more raises the version and rewrites
    // the file.
    int add(DelveRecord record);
    // Copies of the deepest n, deepest first.
    std::vector<DelveRecord> top(std::size_t n) const;
    // The first record's depth, or 0.
    int deepest() const;
    // The runs filed through this object since it was made.
    std::uint64_t version() const;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
    std::vector<DelveRecord> records_;
    std::uint64_t version_ = 0;
};

} // namespace qor::server

#pragma once

// The Tide mode's records: the best finished runs of a host, ranked, at most
// kMaxRecords of them, mirrored in a text file of one run a line. Every
// filing first merges what the file holds and this object does not (runs
// that other records objects or processes filed since), under a lock on the
// file, so that no run filed into a shared file is lost.

#include "modes/registry/mode_records.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server {

struct TideRecord {
    struct Member {
        std::string name;
        // Low seven bits the class; the top bit a player on this system's client.
        std::uint8_t playerClass = 0;
        std::int32_t level = 1;
        std::int32_t kills = 0;
    };

    // 0 the party fell, 1 it lasted till dawn, 2 it slew the night's guardian.
    std::int32_t outcome = 0;
    // The run's length, all its stages together; -1 marks a line that was bad.
    std::int32_t seconds = 0;
    std::int32_t minutes = 20;
    std::string biome;
    std::string date;
    std::string difficulty;
    std::int32_t stage = 1;
    std::vector<Member> party;

    // The members' kills together.
    std::int64_t kills() const;
    // A good line with seconds of 0 or more and at least one member.
    bool counts() const;
};

// One line of the file; a bad line gives a record with seconds -1.
TideRecord parseTideRecord(std::string_view line);
// The record's line: eight fields joined with "|", no line end.
std::string tideRecordLine(const TideRecord& record);
// Whether a ranks above b: higher stage, higher outcome, then for a slain
// guardian the faster run and otherwise the longer, then more kills.
bool betterTideRun(const TideRecord& a, const TideRecord& b);

class TideRecords : public qor::modes::ModeRecords {
public:
    static constexpr std::size_t kMaxRecords = 100;

    // Reads the file, keeping the best kMaxRecords of the lines that count;
    // a missing or unreadable file gives none. An empty path keeps the
    // records in memory only.
    explicit TideRecords(std::filesystem::path path);

    // Files a run: the place it took from 0, or -1 when it was not kept (an
    // empty party, which changes nothing, or a place past the best 100).
    // Rewrites the file for every run with a party, kept or not.
    int add(TideRecord record);
    // Copies of the best n, best first.
    std::vector<TideRecord> top(std::size_t n) const;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
    std::vector<TideRecord> records_;
};

} // namespace qor::server

#include "modes/records/tide_records.h"

#include "modes/records/record_fields.h"
#include "modes/records/record_file.h"
#include "modes/records/record_merge.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace qor::server {

namespace {

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

TideRecord invalid() {
    TideRecord r;
    r.seconds = -1;
    return r;
}

} // namespace

std::int64_t TideRecord::kills() const {
    std::int64_t total = 0;
    for (const Member& m : party)
        total += m.kills;
    return total;
}

bool TideRecord::counts() const {
    return seconds >= 0 && !party.empty();
}

TideRecord parseTideRecord(std::string_view line) {
    const std::vector<std::string_view> fields = splitFields(line, '|');
    if (fields.size() < 6)
        return invalid();
    const auto outcome = readStrictNumber(fields[0]);
    const auto seconds = readStrictNumber(fields[1]);
    const auto minutes = readStrictNumber(fields[2]);
    if (!outcome || !seconds || !minutes)
        return invalid();
    TideRecord r;
    r.outcome = *outcome < 0 ? 0 : *outcome > 2 ? 2 : *outcome;
    r.seconds = *seconds;
    r.minutes = *minutes;
    r.biome = fields[3];
    r.date = fields[4];
    if (fields.size() > 6)
        r.difficulty = fields[6];
    if (fields.size() > 7)
        r.stage = readLenientNumber(fields[7], 1, 999);
    for (std::string_view piece : splitFields(fields[5], ',')) {
        const std::vector<std::string_view> parts = splitFields(piece, ':');
        if (parts.size() < 4 || parts[0].empty())
            continue;
        TideRecord::Member m;
        m.name = parts[0];
        m.playerClass = readClassByte(parts[1]);
        m.level = readLenientNumber(parts[2], 1, kIntMax);
        m.kills = readLenientNumber(parts[3], 0, kIntMax);
        r.party.push_back(std::move(m));
    }
    if (r.seconds < 0)
        r.seconds = -1;
    return r;
}

std::string tideRecordLine(const TideRecord& r) {
    std::string party;
    for (const TideRecord::Member& m : r.party) {
        if (!party.empty())
            party += ',';
        party += cleanRecordText(m.name);
        party += ':' + std::to_string(m.playerClass) + ':' + std::to_string(m.level) + ':' + std::to_string(m.kills);
    }
    std::string line = std::to_string(r.outcome);
    line += '|' + std::to_string(r.seconds);
    line += '|' + std::to_string(r.minutes);
    line += '|' + cleanRecordText(r.biome);
    line += '|' + cleanRecordText(r.date);
    line += '|' + party;
    line += '|' + cleanRecordText(r.difficulty);
    line += '|' + std::to_string(r.stage);
    return line;
}

bool betterTideRun(const TideRecord& a, const TideRecord& b) {
    if (a.stage != b.stage)
        return a.stage > b.stage;
    if (a.outcome != b.outcome)
        return a.outcome > b.outcome;
    if (a.seconds != b.seconds)
        return a.outcome == 2 ? a.seconds < b.seconds : a.seconds > b.seconds;
    return a.kills() > b.kills();
}

TideRecords::TideRecords(std::filesystem::path path) : path_(std::move(path)) {
    loadRecordFile(path_, records_, kMaxRecords, parseTideRecord, std::mem_fn(&TideRecord::counts), betterTideRun);
}

int TideRecords::add(TideRecord record) {
    if (record.party.empty())
        return -1;
    const std::lock_guard guard(mutex_);
    // From the merge's read to the rewrite's rename, the other writers wait.
    const RecordFileLock lock(path_);
    mergeRecordFile(path_, records_, kMaxRecords, parseTideRecord, std::mem_fn(&TideRecord::counts), tideRecordLine,
                    betterTideRun);
    const std::size_t place =
        keepRanked(records_, std::move(record), kMaxRecords, betterTideRun, [](const TideRecord&) {});
    writeRecordLines(path_, records_, tideRecordLine);
    return place < kMaxRecords ? static_cast<int>(place) : -1;
}

std::vector<TideRecord> TideRecords::top(std::size_t n) const {
    const std::lock_guard guard(mutex_);
    return std::vector<TideRecord>(records_.begin(),
                                   records_.begin() + static_cast<std::ptrdiff_t>(std::min(n, records_.size())));
}

} // namespace qor::server

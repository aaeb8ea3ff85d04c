#include "modes/records/delve_records.h"

#include "modes/records/record_fields.h"
#include "modes/records/record_file.h"
#include "modes/records/record_merge.h"

#include <algorithm>

namespace qor::server {

namespace {

bool deeper(const DelveRecord& a, const DelveRecord& b) {
    return a.depth > b.depth;
}

bool counts(const DelveRecord& r) {
    return r.depth >= 1;
}

} // namespace

DelveRecord parseDelveRecord(std::string_view line) {
    const std::vector<std::string_view> fields = splitFields(line, '|');
    if (fields.size() < 5)
        return {};
    const auto depth = readStrictNumber(fields[0]);
    const auto act = readStrictNumber(fields[1]);
    if (!depth || !act)
        return {};
    DelveRecord r;
    r.depth = *depth;
    r.act = *act;
    r.date = fields[2];
    r.difficulty = fields[3];
    for (std::string_view piece : splitFields(fields[4], ',')) {
        const std::size_t colon = piece.rfind(':');
        if (colon == std::string_view::npos)
            continue;
        DelveRecord::Member m;
        m.name = piece.substr(0, colon);
        m.playerClass = readClassByte(piece.substr(colon + 1));
        r.party.push_back(std::move(m));
    }
    return r;
}

std::string delveRecordLine(const DelveRecord& r) {
    std::string line = std::to_string(r.depth);
    line += '|' + std::to_string(r.act);
    line += '|' + cleanRecordText(r.date);
    line += '|' + cleanRecordText(r.difficulty);
    line += '|';
    for (std::size_t i = 0; i < r.party.size(); ++i) {
        if (i)
            line += ',';
        line += cleanRecordText(r.party[i].name) + ':' + std::to_string(r.party[i].playerClass);
    }
    return line;
}

DelveRecords::DelveRecords(std::filesystem::path path) : path_(std::move(path)) {
    loadRecordFile(path_, records_, kMaxRecords, parseDelveRecord, counts, deeper);
}

int DelveRecords::add(DelveRecord record) {
    if (record.depth <= 0)
        return -1;
    const std::lock_guard guard(mutex_);
    // From the merge's read to the rewrite's rename, the other writers wait.
    const RecordFileLock lock(path_);
    mergeRecordFile(path_, records_, kMaxRecords, parseDelveRecord, counts, delveRecordLine, deeper);
    const std::size_t place = keepRanked(records_, std::move(record), kMaxRecords, deeper, [](const DelveRecord&) {});
    ++version_;
    writeRecordLines(path_, records_, delveRecordLine);
    return place < kMaxRecords ? static_cast<int>(place) : -1;
}

std::vector<DelveRecord> DelveRecords::top(std::size_t n) const {
    const std::lock_guard guard(mutex_);
    return std::vector<DelveRecord>(records_.begin(),
                                    records_.begin() + static_cast<std::ptrdiff_t>(std::min(n, records_.size())));
}

int DelveRecords::deepest() const {
    const std::lock_guard guard(mutex_);
    return records_.empty() ? 0 : records_.front().depth;
}

std::uint64_t DelveRecords::version() const {
    const std::lock_guard guard(mutex_);
    return version_;
}

} // namespace qor::server

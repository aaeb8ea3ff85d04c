#include "modes/store/mod_records.h"

#include "modes/store/store_keys.h"

#include "modes/records/record_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::modes::script {

namespace fs = std::filesystem;

namespace {

bool printableStamp(std::string_view stamp) {
    if (stamp.empty() || stamp.size() > ModRecords::kMaxStampBytes)
        return false;
    return std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string nowStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min);
}

std::optional<std::string> unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out.push_back(value[i]);
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
            case '\\':
                out.push_back('\\');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<double> parseNumber(std::string_view value) {
    if (value.empty())
        return std::nullopt;
    const std::string text(value);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Appends the lines, each with its line feed, to a plain file (made when
// missing) in one opening, without waiting on anything else: a pipe or a
// device takes no line. Called under the file's lock. A line the file
// would not take whole (a full disk cuts a write short) is cut back out, so
// the file never ends in a part of one of ours that a later line would run
// on from; a part line already there (a writer that died in its write) is
// ended first, so that it stays the line a load reads it as and the next
// row stands on a line of its own. The number of lines the file now holds
// whole, from the first.
std::size_t appendRecordLines(const fs::path& path, const std::deque<std::string>& lines) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1)
        last = '\n';
    // Written a bounded chunk at a time, so that a disk that is full costs
    // a put one short write, not a copy of all it owes.
    constexpr std::size_t kChunk = 64 * 1024;
    off_t end = st.st_size; // the end of the last whole line
    std::string text;
    if (last != '\n')
        text.push_back('\n');
    std::size_t lead = text.size();
    std::size_t whole = 0;
    for (std::size_t next = 0; next < lines.size() || !text.empty();) {
        std::size_t count = 0;
        while (next < lines.size() && (text.size() < kChunk || count == 0)) {
            text += lines[next++];
            text += '\n';
            ++count;
        }
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (done == text.size()) {
            end += static_cast<off_t>(done);
            whole += count;
            text.clear();
            lead = 0;
            continue;
        }
        // Cut short: the whole lines stay, the rest goes again, and the
        // part of a line after them is taken back out.
        const off_t chunkStart = end;
        if (done >= lead) {
            std::size_t at = lead;
            for (std::size_t i = next - count; i < next && at + lines[i].size() + 1 <= done; ++i) {
                at += lines[i].size() + 1;
                ++whole;
            }
            end += static_cast<off_t>(at);
        }
        if (chunkStart + static_cast<off_t>(done) > end)
            while (::ftruncate(fd, end) != 0 && errno == EINTR) {
            }
        break;
    }
    ::close(fd);
    return whole;
}

} // namespace

bool isFieldName(std::string_view text) {
    if (text.empty() || text.size() > ModRecords::kMaxNameBytes)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    });
}

std::string rowProblem(const std::vector<ModRecords::Field>& fields) {
    if (fields.size() > ModRecords::kMaxFields)
        return fmt::format("a row holds at most {} fields", ModRecords::kMaxFields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ModRecords::Field& f = fields[i];
        if (!isFieldName(f.name))
            return fmt::format("a field's name is 1-{} of a-z, A-Z, 0-9 and _", ModRecords::kMaxNameBytes);
        for (std::size_t j = 0; j < i; ++j)
            if (fields[j].name == f.name)
                return "the field " + f.name + " twice";
        if (!f.isNumber &&
            (f.text.size() > ModRecords::kMaxTextBytes ||
             std::any_of(f.text.begin(), f.text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })))
            return fmt::format("{}: a text of at most {} bytes, no control characters", f.name,
                               ModRecords::kMaxTextBytes);
        if (f.isNumber && !std::isfinite(f.number))
            return f.name + ": a number (not inf or nan)";
    }
    return {};
}

std::string formatRecordLine(const ModRecords::Row& row) {
    std::string line = "+\t" + row.key + "\t" + row.stamp;
    for (const ModRecords::Field& f : row.fields) {
        line += "\t" + f.name + "=";
        if (f.isNumber) {
            line += fmt::format("n{:.17g}", f.number);
            continue;
        }
        line += 's';
        for (char c : f.text) {
            switch (c) {
                case '\\':
                    line += "\\\\";
                    break;
                case '\t':
                    line += "\\t";
                    break;
                case '\n':
                    line += "\\n";
                    break;
                case '\r':
                    line += "\\r";
                    break;
                default:
                    line.push_back(c);
            }
        }
    }
    return line;
}

std::optional<ModRecords::Row> parseRecordLine(std::string_view line) {
    std::vector<std::string_view> columns;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        columns.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    if (columns.size() < 3 || columns[0] != "+")
        return std::nullopt;
    ModRecords::Row row;
    row.key = std::string(columns[1]);
    if (!keyProblem(row.key).empty() || !printableStamp(columns[2]))
        return std::nullopt;
    row.stamp = std::string(columns[2]);
    for (std::size_t i = 3; i < columns.size(); ++i) {
        const std::string_view column = columns[i];
        const std::size_t equals = column.find('=');
        if (equals == std::string_view::npos || !isFieldName(column.substr(0, equals)) || equals + 1 >= column.size())
            return std::nullopt;
        ModRecords::Field field;
        field.name = std::string(column.substr(0, equals));
        const char type = column[equals + 1];
        const std::string_view value = column.substr(equals + 2);
        if (type == 'n') {
            const std::optional<double> number = parseNumber(value);
            if (!number)
                return std::nullopt;
            field.isNumber = true;
            field.number = *number;
        } else if (type == 's') {
            std::optional<std::string> text = unescape(value);
            if (!text)
                return std::nullopt;
            field.text = std::move(*text);
        } else {
            return std::nullopt;
        }
        row.fields.push_back(std::move(field));
    }
    if (!rowProblem(row.fields).empty())
        return std::nullopt;
    return row;
}

// One log line's change to a table: a row line makes or replaces its row
// (a new row only while the table has room), a removal line erases one;
// anything else changes nothing.
void ModRecords::applyLine(std::map<std::string, Row>& rows, std::string_view line) {
    if (line.size() > 1 && line[0] == '-' && line[1] == '\t') {
        rows.erase(std::string(line.substr(2)));
        return;
    }
    std::optional<Row> row = parseRecordLine(line);
    if (!row || (!rows.count(row->key) && rows.size() >= kMaxRows))
        return;
    std::string key = row->key;
    rows[key] = std::move(*row);
}

// The table the file's log makes: every row line and removal line in order
// (lines over kMaxLineBytes skipped); the number of lines.
std::uint64_t ModRecords::replay(std::map<std::string, Row>& rows) const {
    std::uint64_t lines = 0;
    qor::server::readRecordLines(file_, [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            return;
        ++lines;
        applyLine(rows, line);
    });
    return lines;
}

ModRecords::ModRecords(fs::path file) : file_(std::move(file)) {
    if (file_.empty())
        return;
    // The file is read without waiting on it (a pipe or a device holds no
    // records), and under the lock the other writers of the file take.
    const qor::server::RecordFileLock lock(file_);
    lineCount_ = replay(rows_);
    if (lineCount_ > 2 * rows_.size() + 64)
        rewrite();
}

std::string ModRecords::put(const std::string& key, std::vector<Field> fields, std::string stamp) {
    if (std::string problem = keyProblem(key); !problem.empty())
        return problem;
    if (std::string problem = rowProblem(fields); !problem.empty())
        return problem;
    if (stamp.empty())
        stamp = nowStamp();
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.name < b.name; });
    std::lock_guard lock(mutex_);
    if (!rows_.count(key) && rows_.size() >= kMaxRows)
        return fmt::format("full ({} rows)", kMaxRows);
    Row row{key, std::move(stamp), std::move(fields)};
    const std::string line = formatRecordLine(row);
    // While the file takes no lines (a full disk) the changes it owes are
    // held, in order, up to a bound: past it a put is refused, and the
    // mode is told, rather than the host's memory filling with them.
    // Removals go on: there are only as many as there are rows.
    if (!file_.empty() && owedBytes_ + line.size() + 1 > kMaxOwedBytes) {
        {
            const qor::server::RecordFileLock fileLock(file_);
            appendUnlogged();
        }
        if (owedBytes_ + line.size() + 1 > kMaxOwedBytes)
            return fmt::format(
                "the records file takes no more rows for now (is the disk full?): {} changes wait "
                "for it",
                unlogged_.size());
    }
    rows_[key] = std::move(row);
    appendLine(line);
    return {};
}

bool ModRecords::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!rows_.erase(key))
        return false;
    appendLine("-\t" + key);
    return true;
}

std::map<std::string, ModRecords::Row> ModRecords::rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

std::uint64_t ModRecords::lineCount() const {
    std::lock_guard lock(mutex_);
    return lineCount_;
}

ModRecords::~ModRecords() {
    // A change whose append failed is still owed to the file.
    std::lock_guard lock(mutex_);
    if (!file_.empty() && !unlogged_.empty()) {
        const qor::server::RecordFileLock fileLock(file_);
        appendUnlogged();
    }
}

bool ModRecords::appendUnlogged() {
    if (unlogged_.empty())
        return true;
    const std::size_t whole = appendRecordLines(file_, unlogged_);
    for (std::size_t i = 0; i < whole; ++i) {
        owedBytes_ -= unlogged_.front().size() + 1;
        unlogged_.pop_front();
    }
    lineCount_ += whole;
    return unlogged_.empty();
}

void ModRecords::appendLine(const std::string& line) {
    if (file_.empty())
        return;
    // Every change goes into the log first, under the lock; a rewrite then
    // compacts what the log holds, the other writers' changes too. A change
    // the file would not take stays in the table and is owed to the log: it
    // goes in, in its order, before the next change (or when the table is
    // closed), so no rewrite compacts a log that lacks it.
    const qor::server::RecordFileLock lock(file_);
    unlogged_.push_back(line);
    owedBytes_ += line.size() + 1;
    if (!appendUnlogged())
        return;
    if (lineCount_ > 4 * rows_.size() + 1024)
        rewrite();
}

bool ModRecords::rewrite() {
    if (file_.empty())
        return false;
    std::map<std::string, Row> merged;
    replay(merged);
    std::string text;
    for (const auto& [key, row] : merged) {
        text += formatRecordLine(row);
        text += '\n';
    }
    qor::server::replaceRecordFile(file_, text);
    rows_ = std::move(merged);
    // Whether the file now holds the rows alone (a failed replacement left
    // the log as it was).
    std::map<std::string, Row> check;
    lineCount_ = replay(check);
    return lineCount_ == rows_.size();
}

} // namespace qor::modes::script

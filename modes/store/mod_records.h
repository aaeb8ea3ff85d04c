#pragma once

// A mod's records: a table of rows by key (the store's key rules), each of
// up to 16 named numbers or texts with the time it was put, kept in memory
// and in one text file that is an append-only log of changes ("+" row
// lines, "-" removal lines), rewritten whole when it grows too long. Every
// process and object filing into one file appends under the file's lock, and
// a rewrite compacts what the log holds, so no writer's rows are lost.

#include "modes/registry/mode_records.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes::script {

class ModRecords : public qor::modes::ModeRecords {
public:
    static constexpr std::size_t kMaxRows = 10000;
    static constexpr std::size_t kMaxFields = 16;
    static constexpr std::size_t kMaxNameBytes = 32;
    static constexpr std::size_t kMaxTextBytes = 64;
    static constexpr std::size_t kMaxStampBytes = 32;
    // A line longer than this is no row: it is skipped while loading.
    static constexpr std::size_t kMaxLineBytes = 16384;
    // The most bytes of lines the file may owe (it took them not: a full
    // disk) before a put is refused.
    static constexpr std::size_t kMaxOwedBytes = 256 * 1024;

    struct Field {
        std::string name;
        bool isNumber = false;
        double number = 0;
        std::string text;
    };
    struct Row {
        std::string key;
        std::string stamp;
        std::vector<Field> fields;
    };

    // Loads the file (an empty path keeps the table in memory only).
    explicit ModRecords(std::filesystem::path file);
    ~ModRecords() override;

    // Empty on success, else the reason; an empty stamp means now.
    std::string put(const std::string& key, std::vector<Field> fields, std::string stamp = {});
    bool remove(const std::string& key);

    // For tests and tools.
    std::map<std::string, Row> rows() const;
    std::uint64_t lineCount() const;
    const std::filesystem::path& file() const { return file_; }

private:
    void appendLine(const std::string& line);
    // Appends the owed lines in order, in one opening of the file; false
    // when the file took one not.
    bool appendUnlogged();
    static void applyLine(std::map<std::string, Row>& rows, std::string_view line);
    std::uint64_t replay(std::map<std::string, Row>& rows) const;
    // With the file's lock held: replaces the log by the rows it makes, which
    // become the table; whether the file now holds them alone.
    bool rewrite();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, Row> rows_;
    std::uint64_t lineCount_ = 0;
    // Changes made in the table whose append the file refused, in order,
    // and their bytes with their line feeds.
    std::deque<std::string> unlogged_;
    std::size_t owedBytes_ = 0;
};

std::string rowProblem(const std::vector<ModRecords::Field>& fields);
bool isFieldName(std::string_view text);
std::optional<ModRecords::Row> parseRecordLine(std::string_view line);
std::string formatRecordLine(const ModRecords::Row& row);

} // namespace qor::modes::script

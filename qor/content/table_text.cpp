#include "qor/content/table_text.h"

#include "qor/core/ascii_case.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/tables/sound_set_db.h"

#include <fmt/format.h>

#include <array>

namespace qor::content {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blank, tab, carriage return or zero byte: what a modifier line is trimmed of.
bool isLineBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\0';
}

std::size_t lineStartBefore(std::string_view text, std::size_t at) {
    const std::size_t lf = at == 0 ? npos : text.rfind('\n', at - 1);
    return lf == npos ? 0 : lf + 1;
}

std::size_t lineEndAfter(std::string_view text, std::size_t at) {
    const std::size_t lf = text.find('\n', at);
    return lf == npos ? text.size() : lf + 1;
}

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view of(std::string_view text) const { return text.substr(begin, end - begin); }
};

// Tokens of "gamedata.bin": runs of bytes other than blank, tab, line feed and
// carriage return; "//" inside a token drops it and the rest of the line; a
// run that reaches the end of the text is no token.
std::optional<Span> gameDataToken(std::string_view text, std::size_t& pos) {
    auto delimiter = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (;;) {
        while (pos < text.size() && delimiter(text[pos]))
            ++pos;
        if (pos >= text.size())
            return std::nullopt;
        const std::size_t start = pos;
        bool dropped = false;
        while (pos < text.size() && !delimiter(text[pos])) {
            if (text[pos] == '/' && pos > start && text[pos - 1] == '/') {
                const std::size_t lf = text.find('\n', pos);
                pos = lf == npos ? text.size() : lf;
                dropped = true;
                break;
            }
            ++pos;
        }
        if (dropped)
            continue;
        if (pos >= text.size())
            return std::nullopt;
        return Span{start, pos};
    }
}

// Tokens of "monster.bin" and "soundset.bin": runs of bytes that are neither
// white space nor zero. The sound-set form also drops "//" and the rest of
// its line, and takes no run that reaches the end of the text.
// Bytes that end a word of "monster.bin" and "soundset.bin": white space and
// the zero byte, looked up in a table (these texts are read after every edit).
constexpr std::array<bool, 256> wordDelimiters = [] {
    std::array<bool, 256> table{};
    for (char c : std::string_view(" \t\n\v\f\r\0", 7))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

std::optional<Span> wordToken(std::string_view text, std::size_t& pos, bool soundSet) {
    auto delimiter = [](char c) { return wordDelimiters[static_cast<unsigned char>(c)]; };
    for (;;) {
        while (pos < text.size() && delimiter(text[pos]))
            ++pos;
        if (pos >= text.size())
            return std::nullopt;
        const std::size_t start = pos;
        bool dropped = false;
        while (pos < text.size() && !delimiter(text[pos])) {
            if (soundSet && text[pos] == '/' && pos > start && text[pos - 1] == '/') {
                const std::size_t lf = text.find('\n', pos);
                pos = lf == npos ? text.size() : lf;
                dropped = true;
                break;
            }
            ++pos;
        }
        if (dropped)
            continue;
        if (soundSet && pos >= text.size())
            return std::nullopt;
        return Span{start, pos};
    }
}

Span trimmedSpan(std::string_view text, std::size_t begin, std::size_t end, bool (*blank)(char)) {
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return {begin, end};
}

constexpr std::array<std::string_view, 5> modifierSections = {"WEAPON_DEFINITIONS", "ARMOR_DEFINITIONS", "MATERIAL",
                                                              "ENCHANTMENT", "EFFECTIVENESS"};

bool hasCrlf(std::string_view text) {
    return text.find("\r\n") != npos;
}

// Fills a record list in place: the records and entries already in it are
// overwritten and their strings keep their storage, so that reading a text
// again after each edit allocates almost nothing. What is left over goes
// when the filler does.
class RecordFiller {
public:
    explicit RecordFiller(std::vector<TableRecord>& records) : records_(records) {}
    RecordFiller(const RecordFiller&) = delete;
    RecordFiller& operator=(const RecordFiller&) = delete;
    ~RecordFiller() {
        closeRecord();
        records_.resize(used_);
    }

    TableRecord& record() {
        count();
        closeRecord();
        if (used_ == records_.size())
            records_.emplace_back();
        TableRecord& r = records_[used_++];
        r.name.clear();
        r.section.clear();
        r.nameBegin = r.nameEnd = r.begin = r.end = r.insertAt = 0;
        entries_ = 0;
        return r;
    }

    // An entry of the record made last.
    TableEntry& entry() {
        count();
        std::vector<TableEntry>& entries = records_[used_ - 1].entries;
        if (entries_ == entries.size())
            entries.emplace_back();
        TableEntry& e = entries[entries_++];
        e.mode = TableMode::Both;
        e.key.clear();
        e.value.clear();
        e.begin = e.end = e.markerBegin = e.markerEnd = e.valueBegin = e.valueEnd = 0;
        return e;
    }

private:
    void count() {
        if (++statements_ > kMaxTableStatements)
            throw FormatError(fmt::format("more than {} records and keys", kMaxTableStatements));
    }

    void closeRecord() {
        if (used_ > 0)
            records_[used_ - 1].entries.resize(entries_);
    }

    std::vector<TableRecord>& records_;
    std::size_t used_ = 0;
    std::size_t entries_ = 0;
    std::size_t statements_ = 0;
};

} // namespace

bool isSoundSetKey(std::string_view key) {
    for (std::string_view k : qor::things::soundEventNames)
        if (k == key)
            return true;
    return false;
}

const char* tableFileName(TableKind kind) {
    switch (kind) {
        case TableKind::GameData:
            return "gamedata.bin";
        case TableKind::Monster:
            return "monster.bin";
        case TableKind::SoundSet:
            return "soundset.bin";
        case TableKind::Modifier:
            return "modifier.bin";
    }
    return "?";
}

int tableCipherKey(TableKind kind) {
    switch (kind) {
        case TableKind::Monster:
            return kMonsterKey;
        case TableKind::SoundSet:
            return kSoundSetKey;
        case TableKind::Modifier:
            return kModifierKey;
        default:
            return kGameDataKey;
    }
}

void readGameDataText(std::string_view text, std::size_t textEnd, std::vector<TableRecord>& records) {
    RecordFiller fill(records);
    TableRecord& record = fill.record();
    record.begin = 0;
    record.end = textEnd;
    record.insertAt = textEnd;
    std::size_t pos = 0;
    for (;;) {
        TableMode mode = TableMode::Both;
        std::size_t statementBegin = npos; // the first marker's, when there is one
        std::optional<Span> name;
        while (!name) {
            std::optional<Span> token = gameDataToken(text, pos);
            if (!token)
                return;
            const std::string_view word = token->of(text);
            if (word.front() == '#') {
                const std::size_t lf = text.find('\n', token->begin);
                pos = lf == npos ? text.size() : lf;
                mode = TableMode::Both;
                statementBegin = npos;
            } else if (equalsIgnoringCase(word, "SOLO") || equalsIgnoringCase(word, "ARENA")) {
                mode = equalsIgnoringCase(word, "SOLO") ? TableMode::Solo : TableMode::Arena;
                if (statementBegin == npos)
                    statementBegin = token->begin;
            } else {
                name = token;
            }
        }
        if (!gameDataToken(text, pos))
            return;
        const std::size_t semicolon = text.find(';', pos);
        const std::size_t valueStop = semicolon == npos ? text.size() : semicolon;
        const Span value = trimmedSpan(text, pos, valueStop, isWhite);
        TableEntry& entry = fill.entry();
        entry.mode = mode;
        entry.key.assign(name->of(text));
        entry.value.assign(value.of(text));
        entry.begin = statementBegin == npos ? name->begin : statementBegin;
        entry.end = semicolon == npos ? text.size() : semicolon + 1;
        entry.valueBegin = value.begin == value.end ? valueStop : value.begin;
        entry.valueEnd = value.begin == value.end ? valueStop : value.end;
        pos = entry.end;
    }
}

void readMonsterText(std::string_view text, std::size_t textEnd, std::vector<TableRecord>& records) {
    RecordFiller fill(records);
    std::size_t pos = 0;
    TableRecord* record = nullptr;
    std::optional<Span> marker;
    TableMode markerMode = TableMode::Both;
    std::size_t markerLineEnd = 0;
    while (std::optional<Span> token = wordToken(text, pos, false)) {
        const std::string_view word = token->of(text);
        if (!record) {
            record = &fill.record();
            record->name.assign(word);
            record->nameBegin = token->begin;
            record->nameEnd = token->end;
            record->begin = token->begin;
            record->end = textEnd;
            record->insertAt = textEnd;
            marker.reset();
            continue;
        }
        if (equalsIgnoringCase(word, "END")) {
            record->insertAt = lineStartBefore(text, token->begin);
            record->end = token->end;
            record = nullptr;
            continue;
        }
        if (equalsIgnoringCase(word, "SOLO") || equalsIgnoringCase(word, "ARENA")) {
            marker = token;
            markerMode = equalsIgnoringCase(word, "SOLO") ? TableMode::Solo : TableMode::Arena;
            markerLineEnd = lineEndAfter(text, token->end);
            continue;
        }
        TableEntry& entry = fill.entry();
        entry.key.assign(word);
        entry.begin = token->begin;
        if (marker && token->begin < markerLineEnd) {
            entry.mode = markerMode;
            entry.markerBegin = marker->begin;
            entry.markerEnd = marker->end;
        } else {
            marker.reset();
        }
        if (std::optional<Span> value = wordToken(text, pos, false)) {
            entry.value.assign(value->of(text));
            entry.valueBegin = value->begin;
            entry.valueEnd = value->end;
            entry.end = value->end;
        } else {
            entry.valueBegin = entry.valueEnd = text.size();
            entry.end = text.size();
        }
    }
}

void readSoundSetText(std::string_view text, std::size_t textEnd, std::vector<TableRecord>& records, bool isPatch) {
    RecordFiller fill(records);
    std::size_t pos = 0;
    TableRecord* record = nullptr;
    while (std::optional<Span> token = wordToken(text, pos, true)) {
        const std::string_view word = token->of(text);
        if (!record) {
            record = &fill.record();
            record->name.assign(word);
            record->nameBegin = token->begin;
            record->nameEnd = token->end;
            record->begin = token->begin;
            record->end = textEnd;
            record->insertAt = textEnd;
            continue;
        }
        if (word == "END") {
            record->insertAt = lineStartBefore(text, token->begin);
            record->end = token->end;
            record = nullptr;
            continue;
        }
        std::optional<Span> value = wordToken(text, pos, true);
        if (!value)
            return;
        TableEntry& entry = fill.entry();
        entry.key.assign(word);
        entry.value.assign(value->of(text));
        entry.begin = token->begin;
        entry.end = value->end;
        entry.valueBegin = value->begin;
        entry.valueEnd = value->end;
        // The game stops reading the file at a key it does not know.
        if (!isPatch && !isSoundSetKey(entry.key))
            return;
    }
}

void readModifierText(std::string_view text, std::size_t textEnd, std::vector<TableRecord>& records) {
    RecordFiller fill(records);
    enum class State { BetweenSections, InSection, InRecord };
    State state = State::BetweenSections;
    std::string section;
    TableRecord* record = nullptr;
    std::optional<std::size_t> statementBegin;
    std::size_t pos = 0;
    std::uint64_t lineNumber = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t lineBegin = pos;
        const std::size_t lineStop = lf == npos ? text.size() : lf;
        pos = lf == npos ? text.size() : lf + 1;
        ++lineNumber;
        const Span line = trimmedSpan(text, lineBegin, lineStop, isLineBlank);
        const std::string_view trimmed = line.of(text);
        if (trimmed.empty())
            continue;
        switch (state) {
            case State::BetweenSections: {
                bool known = false;
                for (std::string_view name : modifierSections)
                    known = known || name == trimmed;
                if (!known)
                    throw FormatError(fmt::format("modifier.bin line {}: unknown section", lineNumber));
                section = std::string(trimmed);
                state = State::InSection;
                break;
            }
            case State::InSection:
                if (trimmed == "END") {
                    state = State::BetweenSections;
                    break;
                }
                record = &fill.record();
                record->name.assign(trimmed);
                record->section.assign(section);
                record->nameBegin = line.begin;
                record->nameEnd = line.end;
                record->begin = line.begin;
                record->end = textEnd;
                record->insertAt = textEnd;
                state = State::InRecord;
                break;
            case State::InRecord: {
                if (!statementBegin) {
                    if (trimmed == "END") {
                        record->end = line.end;
                        record->insertAt = lineBegin;
                        record = nullptr;
                        state = State::InSection;
                        break;
                    }
                    statementBegin = line.begin;
                }
                if (trimmed.back() != ';')
                    break;
                const std::size_t semicolon = line.end - 1;
                const std::size_t eq = text.find('=', *statementBegin);
                if (eq == npos || eq > semicolon)
                    throw FormatError(fmt::format("modifier.bin line {}: expected KEY = value", lineNumber));
                TableEntry& entry = fill.entry();
                entry.key.assign(trimmedSpan(text, *statementBegin, eq, isWhite).of(text));
                // The value's parts line by line, trimmed, joined by single blanks.
                std::size_t partBegin = eq + 1;
                while (partBegin <= semicolon) {
                    const std::size_t partLf = text.find('\n', partBegin);
                    const std::size_t partEnd = (partLf == npos || partLf > semicolon) ? semicolon : partLf;
                    const std::string_view part = trimmedSpan(text, partBegin, partEnd, [](char c) {
                                                      return isLineBlank(c) || isWhite(c);
                                                  }).of(text);
                    if (!part.empty()) {
                        if (!entry.value.empty())
                            entry.value.push_back(' ');
                        entry.value += part;
                    }
                    if (partEnd == semicolon)
                        break;
                    partBegin = partEnd + 1;
                }
                const Span value = trimmedSpan(text, eq + 1, semicolon, isLineBlank);
                entry.begin = *statementBegin;
                entry.end = semicolon + 1;
                entry.valueBegin = value.begin;
                entry.valueEnd = value.end;
                statementBegin.reset();
                break;
            }
        }
    }
}

void TableText::reread() {
    textEnd = text.size();
    while (textEnd > 0 && text[textEnd - 1] == '\0')
        --textEnd;
    switch (kind) {
        case TableKind::GameData:
            readGameDataText(text, textEnd, records);
            break;
        case TableKind::Monster:
            readMonsterText(text, textEnd, records);
            break;
        case TableKind::SoundSet:
            readSoundSetText(text, textEnd, records, isPatch);
            break;
        case TableKind::Modifier:
            readModifierText(text, textEnd, records);
            break;
    }
}

TableText readTableText(TableKind kind, std::string text) {
    TableText table;
    table.kind = kind;
    table.text = std::move(text);
    table.crlf = hasCrlf(table.text);
    table.reread();
    return table;
}

TableText readTablePatch(TableKind kind, std::string text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t lineStop = lf == npos ? text.size() : lf;
        std::size_t i = pos;
        while (i < lineStop && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
            ++i;
        std::size_t comment = npos;
        if (i + 1 < lineStop && text[i] == '/' && text[i + 1] == '/') {
            comment = i;
        } else {
            for (std::size_t j = i; j < lineStop; ++j) {
                if (text[j] == '#' && (j == i || text[j - 1] == ' ' || text[j - 1] == '\t' || text[j - 1] == '\r')) {
                    comment = j;
                    break;
                }
            }
        }
        if (comment != npos)
            for (std::size_t j = comment; j < lineStop && text[j] != '\r'; ++j)
                text[j] = ' ';
        pos = lf == npos ? text.size() : lf + 1;
    }
    TableText table;
    table.kind = kind;
    table.text = std::move(text);
    table.crlf = hasCrlf(table.text);
    table.isPatch = true;
    table.reread();
    return table;
}

TableText decipherTable(TableKind kind, const std::vector<std::uint8_t>& fileBytes, const StockKeys& keys) {
    std::vector<std::uint8_t> bytes(fileBytes.begin(), fileBytes.begin() + (fileBytes.size() / 8 * 8));
    gameFileCipher(tableCipherKey(kind), keys).decipher(bytes.data(), bytes.size());
    return readTableText(kind, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> encipherTable(const TableText& table, const StockKeys& keys) {
    std::vector<std::uint8_t> bytes(table.text.begin(), table.text.end());
    if (table.changed || bytes.size() % 8 != 0) {
        bytes.resize(table.textEnd);
        bytes.resize(table.textEnd / 8 * 8 + 8, 0);
    }
    gameFileCipher(tableCipherKey(table.kind), keys).encipher(bytes.data(), bytes.size());
    return bytes;
}

} // namespace qor::content

// The edits of a table's text: each splices the text at the spans the reader
// recorded and then reads the text again, so that records and spans always
// describe the current text.

#include "qor/content/table_text.h"

#include "qor/core/ascii_case.h"

#include <algorithm>
#include <utility>

namespace qor::content {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isIndent(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool readsIn(TableMode entryMode, TableMode mode) {
    return entryMode == TableMode::Both || entryMode == mode;
}

// The last entry with the key that the mode reads, if any.
std::optional<std::size_t> lastReadBy(const TableRecord& record, std::string_view key, TableMode mode) {
    for (std::size_t i = record.entries.size(); i-- > 0;) {
        const TableEntry& e = record.entries[i];
        if (equalsIgnoringCase(e.key, key) && readsIn(e.mode, mode))
            return i;
    }
    return std::nullopt;
}

bool onlyWhite(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (!isWhite(text[i]))
            return false;
    return true;
}

std::size_t afterLineOf(std::string_view text, std::size_t at) {
    const std::size_t lf = text.find('\n', at);
    return lf == npos ? text.size() : lf + 1;
}

} // namespace

std::string_view modeName(TableMode mode) {
    switch (mode) {
        case TableMode::Solo:
            return "SOLO";
        case TableMode::Arena:
            return "ARENA";
        default:
            return "";
    }
}

std::optional<std::size_t> findEntry(const TableRecord& record, std::string_view key, TableMode mode) {
    if (mode != TableMode::Both)
        return lastReadBy(record, key, mode);
    const std::optional<std::size_t> solo = lastReadBy(record, key, TableMode::Solo);
    const std::optional<std::size_t> arena = lastReadBy(record, key, TableMode::Arena);
    if (solo && arena && *solo == *arena)
        return solo;
    return std::nullopt;
}

std::optional<std::string> entryValue(const TableRecord& record, std::string_view key, TableMode mode) {
    const std::optional<std::size_t> index = findEntry(record, key, mode);
    if (!index)
        return std::nullopt;
    return record.entries[*index].value;
}

std::optional<std::string> normalizeTableValue(TableKind kind, std::string_view raw) {
    while (!raw.empty() && isWhite(raw.front()))
        raw.remove_prefix(1);
    while (!raw.empty() && isWhite(raw.back()))
        raw.remove_suffix(1);
    std::string out;
    switch (kind) {
        case TableKind::Monster:
        case TableKind::SoundSet: {
            bool afterWhite = false;
            for (char c : raw) {
                if (isWhite(c)) {
                    afterWhite = true;
                    continue;
                }
                if (c == '\0')
                    continue;
                if (afterWhite && (out.empty() || out.back() != '+') && c != '+')
                    return std::nullopt;
                afterWhite = false;
                out.push_back(c);
            }
            if (out.empty())
                return std::nullopt;
            return out;
        }
        case TableKind::GameData:
        case TableKind::Modifier: {
            for (char c : raw) {
                if (c == ';')
                    continue;
                out.push_back(isWhite(c) || c == '\0' ? ' ' : c);
            }
            std::string_view trimmed = out;
            while (!trimmed.empty() && trimmed.front() == ' ')
                trimmed.remove_prefix(1);
            while (!trimmed.empty() && trimmed.back() == ' ')
                trimmed.remove_suffix(1);
            return std::string(trimmed);
        }
    }
    return std::nullopt;
}

std::string composeEntryLine(const TableText& table, const TableRecord& record, TableMode mode, std::string_view key,
                             std::string_view value) {
    const bool tokens = table.kind == TableKind::Monster || table.kind == TableKind::SoundSet;
    std::string indent = table.kind == TableKind::GameData ? "" : "    ";
    std::string separator = " ";
    if (!record.entries.empty()) {
        const TableEntry& last = record.entries.back();
        const std::string_view text = table.text;
        const std::size_t lf = last.begin == 0 ? npos : text.rfind('\n', last.begin - 1);
        std::size_t i = lf == npos ? 0 : lf + 1;
        const std::size_t start = i;
        while (i < last.begin && isIndent(text[i]))
            ++i;
        indent = std::string(text.substr(start, i - start));
        if (tokens) {
            std::size_t j = last.valueBegin;
            while (j > last.begin && isIndent(text[j - 1]))
                --j;
            if (j < last.valueBegin)
                separator = std::string(text.substr(j, last.valueBegin - j));
        }
    }
    std::string line = indent;
    if (mode != TableMode::Both) {
        line += modeName(mode);
        line += ' ';
    }
    line += key;
    if (tokens) {
        line += separator;
        line += value;
    } else {
        line += " = ";
        line += value;
        line += ';';
    }
    line += table.crlf ? "\r\n" : "\n";
    return line;
}

void TableText::replaceSpan(std::size_t from, std::size_t to, std::string_view replacement) {
    from = std::min(from, text.size());
    to = std::clamp(to, from, text.size());
    text.replace(from, to - from, replacement);
    changed = true;
    reread();
}

bool TableText::replaceWordValue(std::size_t record, std::size_t entry, std::string_view value) {
    // In the word tables a value is one word, read whatever it says: putting
    // one word in place of another leaves every other word, and so every
    // record and entry, where it was. Only the offsets behind it move, which
    // spares reading the whole text again. "//" would end a sound-set word.
    if (kind != TableKind::Monster && kind != TableKind::SoundSet)
        return false;
    if (record >= records.size() || entry >= records[record].entries.size())
        return false;
    TableEntry& e = records[record].entries[entry];
    if (value.empty() || e.valueBegin >= e.valueEnd ||
        std::any_of(value.begin(), value.end(), [](char c) { return isWhite(c) || c == '\0'; }) ||
        (kind == TableKind::SoundSet && value.find("//") != std::string_view::npos))
        return false;
    const std::size_t oldEnd = e.valueEnd;
    const std::size_t newEnd = e.valueBegin + value.size();
    text.replace(e.valueBegin, oldEnd - e.valueBegin, value);
    e.value.assign(value);
    auto shift = [oldEnd, newEnd](std::size_t& offset) {
        if (offset >= oldEnd)
            offset = offset - oldEnd + newEnd;
    };
    for (TableRecord& r : records) {
        // A record that ends before the value keeps every entry where it was
        // (its entries lie inside it): a rebuild of many edits over a long
        // table would otherwise walk every entry for each of them. Asked
        // before the record's own end moves, which a shorter value can bring
        // back before the old end.
        const bool endsBefore = r.end < oldEnd;
        shift(r.nameBegin);
        shift(r.nameEnd);
        shift(r.begin);
        shift(r.end);
        shift(r.insertAt);
        if (endsBefore)
            continue;
        for (TableEntry& other : r.entries) {
            shift(other.begin);
            shift(other.end);
            shift(other.markerBegin);
            shift(other.markerEnd);
            shift(other.valueBegin);
            shift(other.valueEnd);
        }
    }
    shift(textEnd);
    changed = true;
    return true;
}

void TableText::insertEntryLine(std::size_t record, std::size_t offset, TableMode mode, std::string_view key,
                                std::string_view value) {
    if (record >= records.size())
        return;
    offset = std::min(offset, text.size());
    std::string line = composeEntryLine(*this, records[record], mode, key, value);
    if (offset != 0 && text[offset - 1] != '\n')
        line.insert(0, crlf ? "\r\n" : "\n");
    replaceSpan(offset, offset, line);
}

void TableText::putEntry(std::size_t record, std::string_view key, TableMode mode, std::string_view value) {
    if (record >= records.size())
        return;
    const TableRecord& r = records[record];
    const std::optional<std::size_t> found = findEntry(r, key, mode);
    if (found && r.entries[*found].mode == mode) {
        const TableEntry& e = r.entries[*found];
        if (e.value != value && !replaceWordValue(record, *found, value))
            replaceSpan(e.valueBegin, e.valueEnd, value);
        return;
    }
    if (found) {
        const TableEntry& e = r.entries[*found];
        const std::size_t at = std::min({afterLineOf(text, e.end), r.insertAt, textEnd});
        const std::string entryKey = e.key;
        insertEntryLine(record, at, mode, entryKey, value);
        return;
    }
    insertEntryLine(record, std::min(r.insertAt, textEnd), mode, key, value);
}

bool TableText::setValue(std::size_t record, std::string_view key, TableMode mode, std::string_view rawValue) {
    if (record >= records.size())
        return false;
    const std::optional<std::string> value = normalizeTableValue(kind, rawValue);
    if (!value)
        return false;
    if ((kind == TableKind::GameData || kind == TableKind::Monster) && mode != TableMode::Both) {
        putEntry(record, key, mode, *value);
        return true;
    }
    const TableRecord& r = records[record];
    const std::optional<std::size_t> solo = lastReadBy(r, key, TableMode::Solo);
    const std::optional<std::size_t> arena = lastReadBy(r, key, TableMode::Arena);
    if ((!solo && !arena) || (solo && arena && *solo == *arena)) {
        putEntry(record, key, TableMode::Both, *value);
        return true;
    }
    // The two game modes read different entries (or only one has any): one
    // unmarked line after the later of them is what both read from then on.
    const std::size_t later = std::max(solo.value_or(0), arena.value_or(0));
    const TableEntry& e = r.entries[later];
    const std::size_t lf = text.find('\n', e.end);
    const std::size_t at = lf == npos ? textEnd : lf + 1;
    const std::string entryKey = e.key;
    insertEntryLine(record, at, TableMode::Both, entryKey, *value);
    return true;
}

std::size_t TableText::removeKey(std::size_t record, std::string_view key, TableMode mode) {
    if (record >= records.size())
        return 0;
    const TableRecord& r = records[record];
    std::vector<bool> removing(r.entries.size(), false);
    for (std::size_t i = 0; i < r.entries.size(); ++i)
        removing[i] = equalsIgnoringCase(r.entries[i].key, key) && r.entries[i].mode == mode;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        if (!removing[i])
            continue;
        const TableEntry& e = r.entries[i];
        std::size_t start = e.begin;
        const std::size_t stop = e.end;
        if (e.markerBegin < e.markerEnd) {
            bool shared = false;
            for (std::size_t j = 0; j < r.entries.size(); ++j) {
                const TableEntry& other = r.entries[j];
                if (j != i && !removing[j] && other.markerBegin < other.markerEnd && other.markerBegin == e.markerBegin)
                    shared = true;
            }
            if (!shared)
                start = e.markerBegin;
        }
        const std::size_t lf = start == 0 ? npos : text.rfind('\n', start - 1);
        const std::size_t lineStart = lf == npos ? 0 : lf + 1;
        const std::size_t lineEnd = afterLineOf(text, stop);
        if (onlyWhite(text, lineStart, start) && onlyWhite(text, stop, lineEnd))
            spans.emplace_back(lineStart, lineEnd);
        else
            spans.emplace_back(start, stop);
    }
    if (spans.empty())
        return 0;
    const std::size_t count = spans.size();
    // Statements that share a marker and a line give overlapping spans:
    // merged, so that no byte is cut twice.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    for (auto it = merged.rbegin(); it != merged.rend(); ++it)
        text.erase(it->first, it->second - it->first);
    changed = true;
    reread();
    return count;
}

void TableText::appendText(std::string_view piece) {
    const std::string_view lineEnd = crlf ? "\r\n" : "\n";
    std::string out;
    if (textEnd != 0 && text[textEnd - 1] != '\n')
        out += lineEnd;
    out += piece;
    if (out.empty() || out.back() != '\n')
        out += lineEnd;
    text.insert(textEnd, out);
    changed = true;
    reread();
}

} // namespace qor::content

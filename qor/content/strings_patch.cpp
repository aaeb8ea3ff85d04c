#include "qor/content/strings_patch.h"

#include "qor/core/ascii_case.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace qor::content {
namespace {

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

// Reads one trimmed, non-empty, non-comment line; false when it is unusable.
bool parseLine(std::string_view line, StringPatchLine& out) {
    const std::size_t eq = line.find('=');
    if (line.front() == '-' && eq == std::string_view::npos) {
        out.op = StringPatchOp::Remove;
        out.label = std::string(trimBlanks(line.substr(1)));
        out.text.clear();
        return true;
    }
    if (eq == std::string_view::npos || eq == 0)
        return false;
    std::string_view key = trimBlanks(line.substr(0, eq));
    std::string_view text = line.substr(eq + 1);
    if (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    static constexpr std::string_view speech = ".speech";
    if (!key.empty() && key.back() == '+') {
        out.op = StringPatchOp::Append;
        out.label = std::string(trimBlanks(key.substr(0, key.size() - 1)));
    } else if (key.size() >= speech.size() + 1 && equalsIgnoringCase(key.substr(key.size() - speech.size()), speech)) {
        out.op = StringPatchOp::Speech;
        out.label = std::string(key.substr(0, key.size() - speech.size()));
    } else {
        out.op = StringPatchOp::Set;
        out.label = std::string(key);
    }
    out.text = unescapePatchText(text);
    return true;
}

// A file's labels by name, letter case aside, the first of equal names
// winning as findCsfLabel's walk does: a patch of many lines would otherwise
// walk the whole file for each line.
class LabelIndex {
public:
    explicit LabelIndex(const CsfFile& file) { rebuild(file); }

    void rebuild(const CsfFile& file) {
        positions_.clear();
        positions_.reserve(file.labels.size());
        for (std::size_t i = 0; i < file.labels.size(); ++i)
            positions_.emplace(file.labels[i].name, i);
    }
    // The label appended last; an earlier label of the same name keeps winning.
    void appended(const CsfFile& file) { positions_.emplace(file.labels.back().name, file.labels.size() - 1); }

    template <typename File>
    auto* find(File& file, std::string_view name) const {
        const auto it = positions_.find(name);
        return it == positions_.end() ? nullptr : &file.labels[it->second];
    }

private:
    std::unordered_map<std::string, std::size_t, CaseFreeHash, CaseFreeEqual> positions_;
};

// The conversions of a label's first text in the snapshot; none when absent.
std::vector<std::string> oldConversions(const CsfLabel* found) {
    if (!found || found->entries.empty())
        return {};
    const std::u16string text = csfText(found->entries.front());
    return printfConversions(text);
}

} // namespace

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::u16string unescapePatchText(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            bytes.push_back(c);
            continue;
        }
        const char next = text[i + 1];
        switch (next) {
            case '\\':
                bytes.push_back('\\');
                break;
            case 'r':
                bytes.push_back('\r');
                break;
            case 'n':
                bytes.push_back('\n');
                break;
            case 't':
                bytes.push_back('\t');
                break;
            default:
                bytes.push_back('\\');
                bytes.push_back(next);
                break;
        }
        ++i;
    }
    return strings::toUtf16(bytes);
}

std::string escapePatchText(std::u16string_view text) {
    const std::string utf8 = strings::toUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::vector<StringPatchLine> parseStringsPatch(const std::uint8_t* data, std::size_t size, ProblemList* problems) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<StringPatchLine> out;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        line = trimBlanks(line);
        if (line.empty() || line.front() == '#')
            continue;
        StringPatchLine parsed;
        if (parseLine(line, parsed))
            out.push_back(std::move(parsed));
        else if (problems)
            problems->add([&] { return fmt::format("strings.patch line {}: expected LABEL = text", number); });
    }
    return out;
}

StringPatchResult applyStringsPatch(CsfFile& document, const std::vector<StringPatchLine>& lines) {
    StringPatchResult result;
    const CsfFile snapshot = document;
    const LabelIndex snapshotIndex(snapshot);
    LabelIndex index(document);
    std::unordered_set<std::string> seen;
    for (const StringPatchLine& line : lines) {
        const std::string& label = line.label;
        auto refuse = [&](std::string_view message) {
            result.problems.add([&] { return quotedStart(label) + ": " + std::string(message); });
        };
        if (std::string message = checkLabelName(label); !message.empty()) {
            refuse(message);
            continue;
        }
        CsfLabel* found = index.find(document, label);
        switch (line.op) {
            case StringPatchOp::Speech: {
                if (!found || found->entries.empty()) {
                    refuse("no text to give a speech file");
                    break;
                }
                const std::string name = strings::toUtf8(line.text);
                if (std::string message = checkSpeechName(name); !message.empty()) {
                    refuse(message);
                    break;
                }
                CsfEntry& first = found->entries.front();
                if (!hasSpeechFile(first))
                    first.kind = first.kind == kCsfInverted ? kCsfInvertedSpeech : kCsfPlainSpeech;
                first.speech = name;
                result.changed.push_back(label + ".speech");
                break;
            }
            case StringPatchOp::Set:
            case StringPatchOp::Append: {
                const bool inverted = found && !found->entries.empty() && isInvertedEntry(found->entries.front());
                if (std::string message = checkEntryText(line.text, inverted); !message.empty()) {
                    refuse(message);
                    break;
                }
                const std::vector<std::string> conversions = printfConversions(line.text);
                if (std::any_of(conversions.begin(), conversions.end(),
                                [](const std::string& c) { return c.find('n') != std::string::npos; })) {
                    refuse("%n isn't allowed in a text");
                    break;
                }
                const std::vector<std::string> old = oldConversions(snapshotIndex.find(snapshot, label));
                if (conversions != old) {
                    if (old.empty())
                        refuse("a new or plain text can't hold printf conversions (% other than %%)");
                    else
                        refuse("the text must keep the stock text's conversions in order (" + joined(old, " ") + ")");
                    break;
                }
                const std::string key = lowered(label);
                if (!found) {
                    addCsfLabel(document, label, line.text);
                    index.appended(document);
                    result.added.push_back(label);
                    seen.insert(key);
                    break;
                }
                if (line.op == StringPatchOp::Append || seen.count(key) != 0) {
                    if (found->entries.size() >= kCsfMaxEntries) {
                        result.problems.add([&] {
                            return fmt::format("{}: a label has at most {} texts", quotedStart(label), kCsfMaxEntries);
                        });
                        break;
                    }
                    CsfEntry entry;
                    if (!found->entries.empty())
                        entry = found->entries.back();
                    entry.speech.clear();
                    if (entry.kind == kCsfPlainSpeech)
                        entry.kind = kCsfPlain;
                    else if (entry.kind == kCsfInvertedSpeech)
                        entry.kind = kCsfInverted;
                    setCsfText(entry, line.text);
                    found->entries.push_back(std::move(entry));
                    result.changed.push_back(label + " (+)");
                    break;
                }
                CsfEntry entry;
                if (!found->entries.empty())
                    entry = found->entries.front();
                setCsfText(entry, line.text);
                found->entries.clear();
                found->entries.push_back(std::move(entry));
                seen.insert(key);
                result.changed.push_back(label);
                break;
            }
            case StringPatchOp::Remove: {
                if (!found) {
                    refuse("nothing to remove");
                    break;
                }
                document.labels.erase(document.labels.begin() + (found - document.labels.data()));
                index.rebuild(document);
                result.changed.push_back("-" + label);
                break;
            }
        }
    }
    return result;
}

std::string writeStringsPatch(const std::vector<StringPatchLine>& lines, std::string_view header) {
    if (lines.empty())
        return {};
    std::string out(header);
    for (const StringPatchLine& line : lines) {
        switch (line.op) {
            case StringPatchOp::Set:
                out += line.label + " = " + escapePatchText(line.text) + "\n";
                break;
            case StringPatchOp::Append:
                out += line.label + " += " + escapePatchText(line.text) + "\n";
                break;
            case StringPatchOp::Speech:
                out += line.label + ".speech = " + escapePatchText(line.text) + "\n";
                break;
            case StringPatchOp::Remove:
                out += "-" + line.label + "\n";
                break;
        }
    }
    return out;
}

} // namespace qor::content

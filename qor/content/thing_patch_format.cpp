#include "qor/content/thing_patch_format.h"

#include "qor/core/ascii_case.h"

#include <fmt/format.h>

namespace qor::content {
namespace {

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhite(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> headerWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::vector<ThingPatchBlock> parseThingPatch(const std::uint8_t* data, std::size_t size, ProblemList* problems) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<ThingPatchBlock> blocks;
    bool open = false;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        ++number;
        line = trim(line);
        if (line.empty() || line.front() == '#' || line.starts_with("//"))
            continue;
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '#' && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line = trim(line.substr(0, i));
                break;
            }
        }
        if (line.empty())
            continue;
        if (!open) {
            ThingPatchBlock& block = blocks.emplace_back();
            const std::vector<std::string_view> words = headerWords(line);
            if (words.size() == 1) {
                block.name = std::string(words[0]);
            } else if (words.size() == 4 && equalsIgnoringCase(words[0], "NEW") &&
                       equalsIgnoringCase(words[2], "LIKE")) {
                block.name = std::string(words[1]);
                block.like = std::string(words[3]);
            } else {
                if (problems)
                    problems->add([&] {
                        return fmt::format(
                            "thing.patch line {}: \"{}\" is neither a type's name nor NEW <name> LIKE <type>", number,
                            quotedStart(line));
                    });
                block.name = std::string(line);
            }
            open = true;
            continue;
        }
        if (equalsIgnoringCase(line, "END")) {
            open = false;
            continue;
        }
        ThingPatchLine parsed;
        std::string_view body = line;
        if (body.front() == '-') {
            parsed.remove = true;
            body.remove_prefix(1);
        }
        const std::size_t eq = body.find('=');
        parsed.hasValue = eq != std::string_view::npos;
        parsed.key = std::string(trim(body.substr(0, eq)));
        if (parsed.hasValue)
            parsed.value = std::string(trim(body.substr(eq + 1)));
        if (parsed.key.empty()) {
            if (problems)
                problems->add([&] { return fmt::format("thing.patch line {}: no key", number); });
            continue;
        }
        if (!parsed.hasValue && !parsed.remove) {
            if (problems)
                problems->add([&] {
                    return fmt::format("thing.patch line {}: \"{}\" in {} has no '=' (END missing?)", number,
                                       quotedStart(line), quotedStart(blocks.back().name));
                });
            continue;
        }
        blocks.back().lines.push_back(std::move(parsed));
    }
    if (open && problems)
        problems->push_back("thing.patch: " + quotedStart(blocks.back().name) + " has no END");
    return blocks;
}

std::string writeThingPatch(const std::vector<ThingPatchBlock>& blocks, std::string_view header) {
    if (blocks.empty())
        return {};
    std::string out(header);
    for (const ThingPatchBlock& block : blocks) {
        if (block.isNew())
            out += "NEW " + block.name + " LIKE " + block.like;
        else
            out += block.name;
        out += '\n';
        for (const ThingPatchLine& line : block.lines) {
            out += "    ";
            if (line.remove)
                out += "-" + line.key;
            else if (line.hasValue)
                out += line.key + " = " + line.value;
            else
                out += line.key;
            out += '\n';
        }
        out += "END\n";
    }
    return out;
}

std::string checkNewTypeName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNewTypeName)
        return fmt::format("a new type's name is 1 to {} characters", kMaxNewTypeName);
    if (!isAsciiLetter(name.front()))
        return "a new type's name is letters, digits and '_', starting with a letter";
    for (char c : name)
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_')
            return "a new type's name is letters, digits and '_', starting with a letter";
    if (equalsIgnoringCase(name, "NEW") || equalsIgnoringCase(name, "LIKE") || equalsIgnoringCase(name, "END"))
        return "NEW, LIKE and END are the patch's own words";
    return {};
}

} // namespace qor::content

#include "qorcontent/checks/text_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace videotools::content {

namespace {

std::string loweredAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

TextKind textKindOf(const std::filesystem::path& file) {
    const std::string extension = loweredAscii(file.extension().string());
    if (extension == ".rul")
        return TextKind::ruleSet;
    if (extension == ".wnd")
        return TextKind::windowFile;
    const std::string name = loweredAscii(file.filename().string());
    if (name == "mapcycle.txt")
        return TextKind::mapCycle;
    if (name == "motd.txt")
        return TextKind::messageOfTheDay;
    if (name == "mode.json")
        return TextKind::modeManifest;
    return TextKind::plainText;
}

std::string_view textKindName(TextKind kind) {
    switch (kind) {
        case TextKind::ruleSet:
            return "rule set";
        case TextKind::mapCycle:
            return "map cycle";
        case TextKind::messageOfTheDay:
            return "message of the day";
        case TextKind::windowFile:
            return "window file";
        case TextKind::modeManifest:
            return "game mode's manifest";
        default:
            return "text";
    }
}

std::string joinSome(const std::vector<std::string>& names, std::size_t most) {
    if (names.empty())
        return "none";
    std::string out;
    const std::size_t shown = std::min(names.size(), most);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            out += ", ";
        out += names[i];
    }
    if (names.size() > most)
        out += fmt::format(" and {} more", names.size() - most);
    return out;
}

std::string_view trimmedLine(std::string_view line) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
        line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.remove_suffix(1);
    return line;
}

std::string quotedLine(std::string_view line) {
    line = trimmedLine(line);
    if (line.size() <= kQuotedLineBytes)
        return std::string(line);
    std::size_t cut = kQuotedLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 sequence
    return std::string(trimmedLine(line.substr(0, cut))) + "...";
}

} // namespace videotools::content

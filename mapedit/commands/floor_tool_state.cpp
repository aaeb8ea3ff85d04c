#include "mapedit/commands/floor_tool_state.h"

namespace qor::mapedit {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The decimal digits after leading white space, kept to their low 32 bits:
// any number of digits reads without overflow.
std::uint32_t readSeed(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    std::uint32_t value = 0;
    for (; i < s.size() && isDigit(s[i]); ++i)
        value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
    return value;
}

// An optionally signed decimal integer at the start of s, saturating at a
// million either way: far outside any cell, and far enough inside an int that
// cell arithmetic on it cannot overflow. The characters it took are dropped
// from s. False without digits.
bool readInteger(std::string_view& s, int& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i >= s.size() || !isDigit(s[i]))
        return false;
    constexpr int limit = 1'000'000;
    int v = 0;
    for (; i < s.size() && isDigit(s[i]); ++i)
        v = v >= limit ? limit : v * 10 + (s[i] - '0');
    if (v > limit)
        v = limit;
    value = static_cast<int>(negative ? -v : v);
    s.remove_prefix(i);
    return true;
}

void readCells(std::string_view rest, std::set<FloorCell>& cells) {
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && isSpace(rest[i]))
            ++i;
        const std::size_t start = i;
        while (i < rest.size() && !isSpace(rest[i]))
            ++i;
        if (start == i)
            break;
        std::string_view token = rest.substr(start, i - start);
        int x = 0, y = 0;
        if (!readInteger(token, x) || token.empty() || token[0] != ',')
            continue;
        token.remove_prefix(1);
        if (!readInteger(token, y))
            continue;
        if (isTileCell(x, y))
            cells.insert(FloorCell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    }
}

} // namespace

std::string writeFloorToolState(const FloorToolState& state) {
    std::string out = "seed " + std::to_string(state.seed) + "\n";
    if (!state.handEdited.empty()) {
        out += "custom";
        for (FloorCell c : state.handEdited)
            out += " " + std::to_string(c.x) + "," + std::to_string(c.y);
        out += "\n";
    }
    std::string_view rules = state.rulesText;
    while (!rules.empty()) {
        const std::size_t end = rules.find('\n');
        const std::string_view line = rules.substr(0, end);
        if (!line.empty())
            out += "r " + std::string(line) + "\n";
        if (end == std::string_view::npos)
            break;
        rules.remove_prefix(end + 1);
    }
    return out;
}

FloorToolState readFloorToolState(std::string_view text) {
    FloorToolState state;
    for (;;) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (line.size() > 4 && line.starts_with("seed "))
            state.seed = readSeed(line.substr(5));
        else if (line.starts_with("custom"))
            readCells(line.substr(6), state.handEdited);
        else if (line.starts_with("r ")) {
            state.rulesText += line.substr(2);
            state.rulesText += '\n';
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return state;
}

FloorTools openFloorTools(const things::ThingDb& things, const std::optional<std::string>& paint) {
    FloorTools tools{EdgeRules(things), {}};
    if (paint) {
        tools.state = readFloorToolState(*paint);
        tools.rules.read(tools.state.rulesText, things);
    }
    return tools;
}

std::optional<std::string> savePaint(FloorTools& tools, const things::ThingDb& things) {
    tools.state.rulesText = tools.rules.write(things);
    if (tools.state.rulesText.empty() && tools.state.handEdited.empty() && tools.state.seed == 0)
        return std::nullopt;
    return writeFloorToolState(tools.state);
}

} // namespace qor::mapedit

#include "qorsdl/src/editor/object_tools/tool_texts.h"

#include "qorsdl/src/editor/core/step_parsers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace qorsdl {

namespace {

// A decimal number at the start of the text as strtod reads it; none for
// no number or one that is not finite.
std::optional<double> leadingNumber(std::string_view text) {
    const std::string copy(text.substr(0, std::min<std::size_t>(text.size(), 256)));
    const char* start = copy.c_str();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

float readCellSize(std::string_view text) {
    const std::optional<double> v = leadingNumber(text);
    if (!v)
        return minCellSize;
    return static_cast<float>(std::clamp(*v, double{minCellSize}, double{maxCellSize}));
}

void readContentText(std::string_view text, const qor::mapedit::TypePalette& palette, ContentState& state) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::size_t eq = line.find('=');
        if (line.empty() || eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "favourite") {
            if (palette.find(value))
                state.favourites.emplace(value);
        } else if (key == "recent") {
            if (palette.find(value) && state.recent.size() < maxRecentTypes)
                state.recent.emplace_back(value);
        } else if (key == "cell") {
            state.cellSize = readCellSize(value);
        }
    }
}

std::string contentText(const ContentState& state) {
    std::ostringstream out;
    for (const std::string& name : state.favourites)
        out << "favourite=" << name << '\n';
    for (const std::string& name : state.recent)
        out << "recent=" << name << '\n';
    // The shortest text that reads back as the same float: a size dragged
    // to 93.77778 is not written as 93.7778.
    char cell[32];
    const auto written = std::to_chars(cell, cell + sizeof cell, state.cellSize);
    out << "cell=" << std::string_view(cell, static_cast<std::size_t>(written.ptr - cell)) << '\n';
    return out.str();
}

std::vector<qor::mapedit::ScatterEntry> parseScatterTypes(std::string_view text) {
    std::vector<qor::mapedit::ScatterEntry> entries;
    if (text.empty())
        return entries;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        qor::mapedit::ScatterEntry entry;
        const std::size_t eq = item.find('=');
        entry.typeName = std::string(item.substr(0, eq));
        if (eq != std::string_view::npos)
            // Kept within float's range: 1e40 is a double but no float.
            entry.weight = static_cast<float>(std::clamp(leadingNumber(item.substr(eq + 1)).value_or(0), -1e9, 1e9));
        entries.push_back(std::move(entry));
        if (comma == std::string_view::npos)
            break;
        text = text.substr(comma + 1);
    }
    return entries;
}

PrefabPlaceArguments parsePrefabPlace(std::string_view text) {
    PrefabPlaceArguments a;
    const std::size_t comma = text.find(',');
    a.name = std::string(text.substr(0, comma));
    if (comma == std::string_view::npos)
        return a;
    const std::vector<double> numbers = editor::scanNumbers(text.substr(comma + 1), 2);
    if (numbers.size() == 2)
        a.point = std::array<float, 2>{static_cast<float>(std::clamp(numbers[0], -1e9, 1e9)),
                                       static_cast<float>(std::clamp(numbers[1], -1e9, 1e9))};
    return a;
}

std::optional<CategoryRuleArguments> parseCategoryRule(std::string_view text) {
    const std::size_t first = text.find(',');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = text.find(',', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    return CategoryRuleArguments{std::string(text.substr(0, first)),
                                 std::string(text.substr(first + 1, second - first - 1)),
                                 std::string(text.substr(second + 1))};
}

std::string cutToBuffer(std::string_view text, std::size_t n) {
    if (n == 0)
        return {};
    std::size_t room = std::min(text.size(), n - 1);
    if (room < text.size())
        while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80)
            --room;
    std::string out(text.substr(0, room));
    // A NUL would end the buffer's text early anyway.
    if (const std::size_t nul = out.find('\0'); nul != std::string::npos)
        out.resize(nul);
    return out;
}

} // namespace qorsdl

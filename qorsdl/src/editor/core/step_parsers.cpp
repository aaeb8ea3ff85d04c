#include "qorsdl/src/editor/core/step_parsers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qorsdl::editor {
namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One field of at most 63 bytes up to the next comma (or the end); false
// when it is empty, or longer, for then the comma after it cannot follow.
bool readName(std::string_view text, std::size_t& at, std::string& out) {
    std::size_t end = at;
    while (end < text.size() && text[end] != ',' && end - at < 63)
        ++end;
    if (end == at)
        return false;
    out.assign(text.substr(at, end - at));
    at = end;
    return true;
}

bool readComma(std::string_view text, std::size_t& at) {
    if (at >= text.size() || text[at] != ',')
        return false;
    ++at;
    return true;
}

// The number at `at` as strtod reads it, inside a copy ended by a zero byte.
template <typename T, typename Read>
bool readWith(const std::string& copy, std::size_t& at, T& out, Read read) {
    const char* start = copy.c_str() + at;
    char* end = nullptr;
    errno = 0;
    const auto value = read(start, &end);
    if (end == start)
        return false;
    out = value;
    at += static_cast<std::size_t>(end - start);
    return true;
}

bool readFloat(const std::string& copy, std::size_t& at, float& out) {
    return readWith(copy, at, out, [](const char* s, char** e) { return std::strtof(s, e); });
}

bool readInt(const std::string& copy, std::size_t& at, int& out) {
    return readWith(copy, at, out, [](const char* s, char** e) {
        const long long v = std::strtoll(s, e, 10);
        if (v > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        if (v < std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();
        return static_cast<int>(v);
    });
}

bool readHex(const std::string& copy, std::size_t& at, std::uint32_t& out) {
    return readWith(copy, at, out, [](const char* s, char** e) {
        const unsigned long long v = std::strtoull(s, e, 16);
        return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    });
}

} // namespace

std::vector<double> scanNumbers(std::string_view text, std::size_t limit) {
    std::vector<double> numbers;
    const std::string copy(text);
    std::size_t at = 0;
    while (at < copy.size() && numbers.size() < limit) {
        const char c = copy[at];
        // Only a digit, a sign or a point starts a number: "inf", "nan" and
        // hexadecimal spellings are no coordinates.
        const bool starts = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
        double value = 0;
        std::size_t next = at;
        if (starts && readWith(copy, next, value, [](const char* s, char** e) { return std::strtod(s, e); }) &&
            std::isfinite(value)) {
            numbers.push_back(value);
            at = next;
        } else {
            ++at;
        }
    }
    return numbers;
}

std::int32_t readWaitCount(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && blank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t cap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), cap);
    if (negative)
        return static_cast<std::int32_t>(std::max<std::int64_t>(-value, std::numeric_limits<std::int32_t>::min()));
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

std::string rewriteViewRelative(std::string_view step, float centreX, float centreY) {
    const std::size_t colon = step.find(':');
    if (step.empty() || step[0] != '@' || colon == std::string_view::npos)
        return std::string(step);
    const std::string keyword(step.substr(1, colon));
    const std::size_t offsets = keyword == "camera:" ? 2 : 4;
    std::string out = keyword;
    const std::string_view rest = step.substr(colon + 1);
    std::size_t start = 0;
    for (std::size_t field = 0;; ++field) {
        const std::size_t comma = rest.find(',', start);
        const std::string_view text =
            rest.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (field > 0)
            out += ',';
        if (field < offsets) {
            const std::string copy(text);
            double value = std::strtod(copy.c_str(), nullptr);
            if (!std::isfinite(value))
                value = 0;
            value += field % 2 == 0 ? centreX : centreY;
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%f", value);
            out += buffer;
        } else {
            out += text;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return out;
}

std::optional<FloatArguments> parseFloatArguments(std::string_view text) {
    std::size_t split = text.size();
    for (int i = 0; i < 4; ++i) {
        if (split == 0)
            return std::nullopt;
        split = text.rfind(',', split - 1);
        if (split == std::string_view::npos)
            return std::nullopt;
    }
    const std::vector<double> n = scanNumbers(text.substr(split + 1), 4);
    if (n.size() < 4)
        return std::nullopt;
    auto clampFloat = [](double v) { return static_cast<float>(std::clamp(v, -1e9, 1e9)); };
    return FloatArguments{std::string(text.substr(0, split)), clampFloat(n[0]), clampFloat(n[1]), clampFloat(n[2]),
                          clampFloat(n[3])};
}

std::optional<LiveFields> parseLiveFields(std::string_view text) {
    LiveFields f;
    const std::string copy(text);
    std::size_t at = 0;
    if (!readName(text, at, f.name) || !readComma(text, at) || !readFloat(copy, at, f.x) || !readComma(text, at) ||
        !readFloat(copy, at, f.y))
        return std::nullopt;
    if (!std::isfinite(f.x) || !std::isfinite(f.y))
        return std::nullopt;
    (void)(readComma(text, at) && readInt(copy, at, f.a) && readComma(text, at) && readInt(copy, at, f.b) &&
           readComma(text, at) && readInt(copy, at, f.c) && readComma(text, at) && readName(text, at, f.type) &&
           readComma(text, at) && readInt(copy, at, f.d) && readComma(text, at) && readInt(copy, at, f.e) &&
           readComma(text, at) && readHex(copy, at, f.p) && readComma(text, at) && readHex(copy, at, f.q));
    return f;
}

ChatArguments parseChatArguments(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos || comma == 0)
        return {std::nullopt, std::string(text)};
    return {std::string(text.substr(0, comma)), std::string(text.substr(comma + 1))};
}

} // namespace qorsdl::editor

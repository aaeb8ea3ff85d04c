#include "server/world/type_text.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace qor::server {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The number strtof would read from the start of text, and how many
// characters it took (0: none). A copy bounded by the text's own length
// gives strtof its terminator.
std::optional<float> scanFloat(std::string_view text, std::size_t& used) {
    used = 0;
    const std::string copy(text);
    const char* begin = copy.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    if (end == begin)
        return std::nullopt;
    used = static_cast<std::size_t>(end - begin);
    return value;
}

std::optional<std::int32_t> scanInt(std::string_view text, std::size_t& used) {
    used = 0;
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    std::int64_t value = 0;
    constexpr std::int64_t cap = std::int64_t{1} << 32;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value < cap)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digitsStart)
        return std::nullopt;
    used = i;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

void TypeTextScanner::skipSpace() {
    std::size_t i = 0;
    while (i < rest_.size() && isSpace(rest_[i]))
        ++i;
    rest_.remove_prefix(i);
}

std::optional<std::int32_t> TypeTextScanner::readInt() {
    skipSpace();
    std::size_t used = 0;
    auto v = scanInt(rest_, used);
    rest_.remove_prefix(used);
    return v;
}

std::optional<float> TypeTextScanner::readFloat() {
    skipSpace();
    std::size_t used = 0;
    auto v = scanFloat(rest_, used);
    rest_.remove_prefix(used);
    return v;
}

std::optional<std::string_view> TypeTextScanner::readWord() {
    skipSpace();
    std::size_t n = 0;
    while (n < rest_.size() && !isSpace(rest_[n]))
        ++n;
    if (n == 0)
        return std::nullopt;
    const std::string_view word = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return word;
}

std::optional<float> leadingFloat(std::string_view text) {
    std::size_t used = 0;
    return scanFloat(text, used);
}

std::int32_t leadingInt(std::string_view text) {
    std::size_t used = 0;
    return scanInt(text, used).value_or(0);
}

std::string_view firstWord(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && !isBlank(text[n]))
        ++n;
    return text.substr(0, n);
}

std::optional<std::string_view> afterFirstBlank(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isBlank(text[i]))
            return text.substr(i + 1);
    return std::nullopt;
}

} // namespace qor::server

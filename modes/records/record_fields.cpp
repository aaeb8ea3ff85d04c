#include "modes/records/record_fields.h"

#include <limits>

namespace qor::server {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Number {
    bool digits = false;
    bool overflow = false;
    std::int64_t value = 0;
};

Number readNumber(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && isSpace(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    Number n;
    // Past this the value is out of range whatever digits follow.
    constexpr std::int64_t kBeyond = std::int64_t{1} << 32;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        n.digits = true;
        if (n.value < kBeyond)
            n.value = n.value * 10 + (field[i] - '0');
    }
    if (negative)
        n.value = -n.value;
    n.overflow =
        n.value > std::numeric_limits<std::int32_t>::max() || n.value < std::numeric_limits<std::int32_t>::min();
    return n;
}

} // namespace

std::vector<std::string_view> splitFields(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    if (text.empty())
        return fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string cleanRecordText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == ',' || c == ':' || c == '|')
            c = '_';
    return out;
}

std::optional<std::int32_t> readStrictNumber(std::string_view field) {
    const Number n = readNumber(field);
    if (!n.digits || n.overflow)
        return std::nullopt;
    return static_cast<std::int32_t>(n.value);
}

std::int32_t readLenientNumber(std::string_view field, std::int32_t lo, std::int32_t hi) {
    const Number n = readNumber(field);
    std::int64_t v = n.digits ? n.value : 0;
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return static_cast<std::int32_t>(v);
}

std::uint8_t readClassByte(std::string_view field) {
    const auto v = static_cast<std::uint32_t>(
        readLenientNumber(field, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    const std::uint32_t c = v & 0x7Fu;
    return static_cast<std::uint8_t>((c <= 3 ? c : 2u) | (v & 0x80u));
}

} // namespace qor::server

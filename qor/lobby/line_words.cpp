#include "qor/lobby/line_words.h"

namespace qor::lobby {

std::string_view nextToken(std::string_view& text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        const std::string_view word = text;
        text = {};
        return word;
    }
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space + 1);
    return word;
}

std::int32_t parseInt(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    bool digits = false;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        digits = true;
        value = value * 10 + (c - '0');
        if (value > 2147483648LL)
            return 0;
    }
    if (!digits)
        return 0;
    if (negative)
        value = -value;
    if (value > 2147483647LL || value < -2147483648LL)
        return 0;
    return static_cast<std::int32_t>(value);
}

std::string_view afterColon(std::string_view text) {
    const std::size_t colon = text.find(':');
    return colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
}

std::string_view withoutLeading(std::string_view text, char c) {
    if (!text.empty() && text.front() == c)
        text.remove_prefix(1);
    return text;
}

} // namespace qor::lobby

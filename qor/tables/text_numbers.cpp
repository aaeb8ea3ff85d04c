#include "qor/tables/text_numbers.h"

#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

namespace qor::things {

namespace {

// The "C" locale, so that the decimal point is '.' whatever the process set.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

// The C library wants a terminated string: short words are copied to the
// stack, long ones to the heap.
template <typename T, typename Convert>
T convertLeading(std::string_view text, std::size_t* used, Convert convert) {
    char small[64];
    std::string large;
    const char* begin;
    if (text.size() < sizeof small) {
        text.copy(small, text.size());
        small[text.size()] = '\0';
        begin = small;
    } else {
        large.assign(text);
        begin = large.c_str();
    }
    char* end = nullptr;
    const T value = convert(begin, &end, cLocale());
    if (used)
        *used = static_cast<std::size_t>(end - begin);
    return end == begin ? T{0} : value;
}

bool isCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

float leadingFloat(std::string_view text, std::size_t* used) {
    return convertLeading<float>(text, used, strtof_l);
}

double leadingDouble(std::string_view text, std::size_t* used) {
    return convertLeading<double>(text, used, strtod_l);
}

double leadingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++digits;
    if (digits == 0)
        return 0.0;
    // The exponent counts only when digits follow it.
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-'))
            ++k;
        if (k < text.size() && text[k] >= '0' && text[k] <= '9') {
            while (k < text.size() && text[k] >= '0' && text[k] <= '9')
                ++k;
            end = k;
        }
    }
    return leadingDouble(text.substr(start, end - start));
}

std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulate toward the sign's side so that the 64-bit minimum fits.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (saturated)
            continue;
        const int digit = text[i] - '0';
        if (negative) {
            if (value < (kMin + digit) / 10)
                saturated = true, value = kMin;
            else
                value = value * 10 - digit;
        } else {
            if (value > (kMax - digit) / 10)
                saturated = true, value = kMax;
            else
                value = value * 10 + digit;
        }
    }
    return value;
}

} // namespace qor::things

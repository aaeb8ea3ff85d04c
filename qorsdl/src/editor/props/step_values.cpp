#include "qorsdl/src/editor/props/step_values.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qorsdl::props {

using qor::mapedit::FieldKind;
using qor::mapedit::FieldValue;

namespace {

// strtod over a bounded copy, so that the text need not end in a NUL.
std::optional<double> readReal(std::string_view text, std::string_view* next = nullptr) {
    // Hexadecimal reads as a different number than the digits show a
    // designer ("0x10" is 16): a box takes decimal numbers only.
    const std::string_view digits = text.front() == '-' || text.front() == '+' ? text.substr(1) : text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str())
        return std::nullopt;
    if (next)
        *next = text.substr(static_cast<std::size_t>(end - copy.c_str()));
    return v;
}

} // namespace

std::int64_t readInteger(std::string_view text, int base) {
    const std::string copy(text);
    errno = 0;
    return std::strtoll(copy.c_str(), nullptr, base); // saturates, with ERANGE
}

std::uint64_t readUnsigned(std::string_view text, int base) {
    const std::string copy(text);
    const char* p = copy.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    // strtoull wraps a negative number round; a mask of "-1" means nothing.
    if (*p == '-')
        return 0;
    errno = 0;
    return std::strtoull(p, nullptr, base);
}

std::optional<std::int32_t> readInt32(std::string_view text, std::string_view* next) {
    const std::string copy(text);
    char* end = nullptr;
    const long long v = std::strtoll(copy.c_str(), &end, 10);
    if (end == copy.c_str())
        return std::nullopt;
    if (next)
        *next = text.substr(static_cast<std::size_t>(end - copy.c_str()));
    return static_cast<std::int32_t>(
        std::clamp<long long>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<StepValue> readStepValue(const qor::mapedit::SharedField& field, std::string_view text) {
    StepValue out{field.value, ~std::uint64_t{0}};
    FieldValue& v = out.value;
    switch (field.field.kind) {
        case FieldKind::Real:
        case FieldKind::Angle: {
            const double f = readReal(text).value_or(0.0);
            if (!std::isfinite(f))
                return std::nullopt;
            v.f = f;
            break;
        }
        case FieldKind::Colour: {
            // "%d,%d,%d": the numbers read before the first that is missing.
            std::string_view rest = text;
            for (std::size_t i = 0; i < 3; ++i) {
                std::string_view after;
                const auto n = readInt32(rest, &after);
                if (!n)
                    break;
                v.rgb[i] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(*n, 0, 255));
                if (i == 2 || after.empty() || after.front() != ',')
                    break;
                rest = after.substr(1);
            }
            break;
        }
        case FieldKind::Point: {
            std::string_view after;
            const auto x = readReal(text, &after);
            if (x) {
                if (!std::isfinite(*x))
                    return std::nullopt;
                v.f = *x;
                if (!after.empty() && after.front() == ',') {
                    if (const auto y = readReal(after.substr(1))) {
                        if (!std::isfinite(*y))
                            return std::nullopt;
                        v.g = *y;
                    }
                }
            }
            break;
        }
        case FieldKind::Flags:
            if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
                out.mask = readUnsigned(text.substr(1));
                const auto old = static_cast<std::uint64_t>(v.i);
                v.i = static_cast<std::int64_t>(text.front() == '+' ? old | out.mask : old & ~out.mask);
            } else {
                v.i = static_cast<std::int64_t>(readUnsigned(text));
            }
            break;
        case FieldKind::Int:
        case FieldKind::Bool:
        case FieldKind::Enum:
        case FieldKind::Extent:
        case FieldKind::Waypoint:
        case FieldKind::Direction:
            v.i = readInteger(text);
            break;
        default:
            v.s = std::string(text);
            break;
    }
    return out;
}

std::optional<double> readNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    // Hexadecimal reads as a different number than the digits show a
    // designer ("0x10" is 16): a box takes decimal numbers only.
    const std::string_view digits = text.front() == '-' || text.front() == '+' ? text.substr(1) : text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> committedNumber(double v, bool whole, double min, double max) {
    if (!std::isfinite(v))
        return std::nullopt;
    if (whole)
        v = std::round(v);
    return std::min(max, std::max(min, v));
}

std::optional<std::string> clampedNote(const std::string& label, double typed, bool whole, double min, double max) {
    const std::optional<double> stored = committedNumber(typed, whole, min, max);
    if (!stored || *stored == (whole ? std::round(typed) : typed))
        return std::nullopt;
    const auto number = [](double v) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.7g", v);
        return std::string(buffer);
    };
    return label + ": " + number(typed) +
           (typed > *stored ? " is more than it takes: set to its most, "
                            : " is less than it takes: set to its least, ") +
           number(*stored);
}

std::optional<int> enteredChoice(const std::vector<std::string>& names, const std::vector<int>& shown,
                                 const std::string& needle) {
    if (shown.size() == 1)
        return shown.front();
    for (const int i : shown) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        if (name.size() == needle.size() && std::equal(name.begin(), name.end(), needle.begin(), [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
            }))
            return i;
    }
    return std::nullopt;
}

std::string valueText(const FieldValue& value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "i %lld f %.6f g %.6f rgb %d,%d,%d", static_cast<long long>(value.i), value.f,
                  value.g, value.rgb[0], value.rgb[1], value.rgb[2]);
    std::string text(buffer);
    if (text.size() > 95)
        text.resize(95);
    return text;
}

std::string dumpLine(const std::string& objectLabel, const std::string& name, const FieldValue& value) {
    return objectLabel + " " + name + " = " + valueText(value) + " s \"" + value.s + "\"";
}

} // namespace qorsdl::props

#include "qorcontent/packs/field_checks.h"

#include "qor/audio/sound_names.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace videotools::content {
namespace {

constexpr bool isSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

constexpr bool isHexDigit(char c) noexcept {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr unsigned char lowerAscii(char c) noexcept {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

std::string_view trim(std::string_view s) noexcept {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWithIgnoringCase(std::string_view s, std::string_view word) noexcept {
    if (s.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lowerAscii(s[i]) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

// A number from_chars could not hold: its digits say whether it overflowed
// (the C reader gives infinity) or underflowed (it gives 0). `digitsPerPlace`
// is 1 for decimal and 4 for hexadecimal significands, whose exponent counts
// bits; `exponentMark` is 'e' or 'p'.
double outOfRangeValue(std::string_view body, char exponentMark, int digitsPerPlace) noexcept {
    std::int64_t place = 0; // the first significant digit's place
    bool seenPoint = false, seenDigit = false;
    std::int64_t beforePoint = 0, leadingZerosAfterPoint = 0;
    std::size_t i = 0;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (lowerAscii(c) == static_cast<unsigned char>(exponentMark) ||
            !(digitsPerPlace == 4 ? isHexDigit(c) : isDigit(c)))
            break;
        if (!seenDigit && c == '0') {
            if (seenPoint)
                ++leadingZerosAfterPoint;
            continue;
        }
        seenDigit = true;
        if (!seenPoint)
            ++beforePoint;
    }
    place = seenDigit ? (beforePoint > 0 ? beforePoint : -leadingZerosAfterPoint) * digitsPerPlace : 0;
    std::int64_t exponent = 0;
    if (i < body.size() && lowerAscii(body[i]) == static_cast<unsigned char>(exponentMark)) {
        ++i;
        bool negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            negative = body[i++] == '-';
        for (; i < body.size() && isDigit(body[i]); ++i)
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (body[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    return place + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Reads a number at the start of `s` as the C library's strtod does in the
// "C" locale: the count of characters read (0: none) and the value.
std::size_t readNumber(std::string_view s, double& value) noexcept {
    value = 0;
    std::size_t at = 0;
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-'))
        negative = s[at++] == '-';
    const std::string_view body = s.substr(at);
    const auto sign = [negative](double v) { return negative ? -v : v; };

    if (startsWithIgnoringCase(body, "inf")) {
        value = sign(std::numeric_limits<double>::infinity());
        return at + (startsWithIgnoringCase(body, "infinity") ? 8 : 3);
    }
    if (startsWithIgnoringCase(body, "nan")) {
        std::size_t used = 3;
        if (used < body.size() && body[used] == '(') {
            std::size_t j = used + 1;
            while (j < body.size() &&
                   (isDigit(body[j]) || (lowerAscii(body[j]) >= 'a' && lowerAscii(body[j]) <= 'z') || body[j] == '_'))
                ++j;
            if (j < body.size() && body[j] == ')')
                used = j + 1;
        }
        value = sign(std::numeric_limits<double>::quiet_NaN());
        return at + used;
    }

    const bool hex =
        body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X') &&
        ((body.size() > 2 && isHexDigit(body[2])) || (body.size() > 3 && body[2] == '.' && isHexDigit(body[3])));
    const std::string_view digits = hex ? body.substr(2) : body;
    // from_chars takes a minus sign of its own; strtod takes one sign only.
    if (digits.empty() || !(isDigit(digits[0]) || (hex && isHexDigit(digits[0])) || digits[0] == '.'))
        return 0;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v,
                                           hex ? std::chars_format::hex : std::chars_format::general);
    if (ec == std::errc::invalid_argument)
        return 0;
    const auto used = static_cast<std::size_t>(ptr - digits.data());
    if (ec == std::errc::result_out_of_range)
        v = outOfRangeValue(digits.substr(0, used), hex ? 'p' : 'e', hex ? 4 : 1);
    value = sign(v);
    return at + (hex ? 2 : 0) + used;
}

// The number as strtol in base 10 reads it, kept as its low 32 bits.
std::int32_t strtolLow32(std::string_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // strtol saturates at the range of long.
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t limit = negative ? kLimit + 1 : kLimit;
    std::uint64_t magnitude = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const auto d = static_cast<std::uint64_t>(s[i] - '0');
        magnitude = magnitude > (limit - d) / 10 ? limit : magnitude * 10 + d;
    }
    const std::uint64_t bits = negative ? 0 - magnitude : magnitude;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

bool isWhole(double v) noexcept {
    constexpr double kTwo63 = 9223372036854775808.0;
    if (!std::isfinite(v) || v < -kTwo63 || v >= kTwo63)
        return false;
    return static_cast<double>(static_cast<std::int64_t>(v)) == v;
}

std::string shortest(double v) {
    std::array<char, 32> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return std::string(buf.data(), result.ptr);
}

std::string rangeCheck(const FieldDoc& row, std::string_view text, double v) {
    if (row.min == 0 && row.max == 0)
        return {};
    if (std::isnan(v) || v < row.min || v > row.max)
        return fmt::format("{} is outside {} .. {}", text, shortest(row.min), shortest(row.max));
    return {};
}

bool sameName(std::string_view a, std::string_view b, bool exactCase) noexcept {
    if (a.size() != b.size())
        return false;
    if (exactCase)
        return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool known(const FieldDoc& row, std::string_view name) noexcept {
    for (const std::string_view choice : row.choices)
        if (sameName(choice, name, row.exactCase))
            return true;
    return false;
}

std::string unknownName(std::string_view name) {
    return fmt::format("'{}' is a name the game doesn't know (it counts for nothing)", name);
}

std::string checkFlagNames(const FieldDoc& row, std::string_view text) {
    if (text.empty() || sameName(text, "NULL", false))
        return {};
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        const std::string_view piece = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
        const bool last = plus == std::string_view::npos;
        // Nothing after a trailing plus sign is accepted.
        if (last && piece.empty() && start > 0)
            return {};
        const std::string_view name = trim(piece);
        if (!known(row, name))
            return unknownName(name);
        if (last)
            return {};
        start = plus + 1;
    }
}

constexpr std::string_view kListSeparators = " \t\n\r,";

std::string checkNumberList(std::string_view text) {
    std::size_t count = 0;
    std::size_t at = 0;
    while (true) {
        at = text.find_first_not_of(kListSeparators, at);
        if (at == std::string_view::npos)
            break;
        const std::size_t end = std::min(text.find_first_of(kListSeparators, at), text.size());
        const std::string_view token = text.substr(at, end - at);
        double ignored = 0;
        if (!parseNumber(token, ignored))
            return fmt::format("'{}' isn't a number (the game reads 0)", token);
        ++count;
        at = end;
    }
    if (count == 0)
        return "no numbers";
    if (count > 255)
        return "more than 255 numbers (the game reads the first 255)";
    return {};
}

bool colourOk(std::string_view text) noexcept {
    std::size_t i = 0;
    for (int n = 0; n < 3; ++n) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        bool negative = false;
        if (i < text.size() && text[i] == '-') {
            negative = true;
            ++i;
        }
        if (i >= text.size() || !isDigit(text[i]))
            return false;
        std::int64_t value = 0;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            value = value * 10 + (text[i] - '0');
            if (value > std::numeric_limits<std::int32_t>::max())
                return false; // too many digits for the game's 32-bit reader
        }
        if (negative)
            value = -value;
        if (value < 0 || value > 255)
            return false;
    }
    return true;
}

bool colourSlotOk(std::string_view text) noexcept {
    return text.size() == 6 && text.substr(0, 5) == "COLOR" && text[5] >= '1' && text[5] <= '6';
}

constexpr int rankOf(Scope s) noexcept {
    switch (s) {
        case Scope::clientVisible:
            return 0;
        case Scope::serverOnly:
            return 1;
        case Scope::serverShownByClients:
            return 2;
        case Scope::structural:
            return 3;
    }
    return 0;
}

constexpr bool validScope(Scope s) noexcept {
    return static_cast<std::uint8_t>(s) <= 3;
}

} // namespace

std::string_view readByName(ReadBy readBy) noexcept {
    switch (readBy) {
        case ReadBy::server:
            return "server";
        case ReadBy::client:
            return "client";
        case ReadBy::both:
            return "both";
        case ReadBy::none:
            break;
    }
    return "?";
}

Scope scopeOfReadBy(ReadBy readBy) noexcept {
    switch (readBy) {
        case ReadBy::client:
            return Scope::clientVisible;
        case ReadBy::both:
            return Scope::serverShownByClients;
        case ReadBy::none:
        case ReadBy::server:
            break;
    }
    return Scope::serverOnly;
}

Scope scopeOf(const FieldDoc& row) noexcept {
    return row.structural ? Scope::structural : scopeOfReadBy(row.readBy);
}

std::string_view scopeName(Scope scope) noexcept {
    switch (scope) {
        case Scope::serverOnly:
            return "server-only";
        case Scope::clientVisible:
            return "client-visible";
        case Scope::serverShownByClients:
            return "server, shown by clients";
        case Scope::structural:
            return "structural";
    }
    return "?";
}

std::string_view scopeHelp(Scope scope) noexcept {
    switch (scope) {
        case Scope::serverOnly:
            return "Takes effect for everyone in a game hosted with this pack, players with the stock game included: "
                   "nothing to install on theirs.";
        case Scope::clientVisible:
            return "Only players who installed this pack see it; it changes nothing for anyone else and doesn't upset "
                   "a "
                   "game.";
        case Scope::serverShownByClients:
            return "Gameplay follows the host's pack; players without it see the stock figure where their game shows "
                   "it "
                   "(a cooldown bar, an identify page).";
        case Scope::structural:
            return "The host and the players must agree on it (it decides what each side loads, or numbers the network "
                   "carries). A built-in type's CLASS, XFER, FLAGS and COLLIDE are locked: a pack can't change them "
                   "(only "
                   "a new type, in a later version, will choose its own).";
    }
    return "";
}

Scope widerScope(Scope a, Scope b) noexcept {
    const int rankA = validScope(a) ? rankOf(a) : 0;
    return validScope(b) && rankOf(b) > rankA ? b : a;
}

bool parseNumber(std::string_view text, double& out) noexcept {
    const std::string_view s = trim(text);
    if (s.empty())
        return false;
    const std::size_t used = readNumber(s, out);
    if (used == s.size())
        return true;
    // A C-style float suffix; only after something was read as a number.
    return used > 0 && s[used] == 'f';
}

std::string checkFieldValue(const FieldDoc& row, std::string_view text) {
    const std::string_view s = trim(text);
    switch (row.kind) {
        case FieldKind::wholeNumber: {
            double v = 0;
            if (!parseNumber(s, v) || !isWhole(v))
                return fmt::format("not a whole number (the game reads {})", strtolLow32(s));
            return rangeCheck(row, s, v);
        }
        case FieldKind::number: {
            double v = 0;
            if (!parseNumber(s, v))
                return "not a number (the game reads 0)";
            return rangeCheck(row, s, v);
        }
        case FieldKind::numberList:
            return checkNumberList(s);
        case FieldKind::soundName:
            if (!qor::audio::soundId(s))
                return fmt::format("'{}' isn't one of the game's sound names: it would be silent", s);
            return {};
        case FieldKind::flagNames:
            return checkFlagNames(row, s);
        case FieldKind::oneName:
            if (!s.empty() && !known(row, s))
                return unknownName(s);
            return {};
        case FieldKind::colour:
            if (!colourOk(s))
                return "a colour is three numbers 0-255 (r g b); the game refuses the whole file otherwise";
            return {};
        case FieldKind::colourSlot:
            if (!colourSlotOk(s))
                return "a slot is COLOR1 .. COLOR6; the game refuses the whole file otherwise";
            return {};
        default:
            return {};
    }
}

} // namespace videotools::content

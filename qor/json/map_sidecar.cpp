#include "qor/json/map_sidecar.h"

#include "qor/core/format_error.h"
#include "qor/json/json_text.h"

#include <fmt/format.h>

#include <limits>

namespace qor::mapedit {
namespace {

// A leading optional sign and decimal digits up to the first other byte, the way
// the number fields have always been read ("2.9" gives 2). Returns the magnitude
// and the sign; false when there are no digits or the magnitude passes `limit`.
bool readDecimal(std::string_view raw, std::uint64_t limit, std::uint64_t& magnitude, bool& negative) {
    std::size_t i = 0;
    negative = false;
    if (i < raw.size() && (raw[i] == '+' || raw[i] == '-'))
        negative = raw[i++] == '-';
    const std::size_t digitsStart = i;
    magnitude = 0;
    for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(raw[i] - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    return i != digitsStart;
}

std::int32_t readFormatVersion(const json::Reader& at, std::string_view raw) {
    std::uint64_t magnitude = 0;
    bool negative = false;
    constexpr std::uint64_t limit = std::uint64_t{1} << 31; // |INT32_MIN|
    if (!readDecimal(raw, limit, magnitude, negative) || (!negative && magnitude == limit))
        at.fail("formatVersion is not a 32-bit number");
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

std::uint32_t readRevision(const json::Reader& at, std::string_view raw) {
    std::uint64_t magnitude = 0;
    bool negative = false;
    if (!readDecimal(raw, std::numeric_limits<std::uint64_t>::max(), magnitude, negative))
        at.fail("revision is not a 64-bit number");
    // A minus sign negates modulo 2^64; the counter keeps the low 32 bits.
    const std::uint64_t value = negative ? 0 - magnitude : magnitude;
    return static_cast<std::uint32_t>(value);
}

// Decodes a member's raw value as a string; offsets of errors count from the
// value's first byte.
std::string decodeString(std::string_view raw) {
    json::Reader r{raw, 0};
    return json::readString(r);
}

void appendMember(std::string& out, std::string_view quotedKey, std::string_view value) {
    out += "  ";
    out += quotedKey;
    out += ": ";
    out += value;
}

} // namespace

std::optional<std::string> Sidecar::text(std::string_view key) const {
    const auto it = extra.find(key);
    if (it == extra.end())
        return std::nullopt;
    try {
        return decodeString(it->second);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

void Sidecar::setText(const std::string& key, std::string_view text) {
    extra.insert_or_assign(key, json::quote(text));
}

std::string writeSidecar(const Sidecar& s) {
    std::string out = "{\n";
    appendMember(out, "\"format\"", "\"qxe\"");
    out += ",\n";
    appendMember(out, "\"formatVersion\"", fmt::format("{}", s.formatVersion));
    out += ",\n";
    appendMember(out, "\"origin\"", json::quote(s.origin));
    out += ",\n";
    appendMember(out, "\"originStock\"", s.originStock ? "true" : "false");
    out += ",\n";
    appendMember(out, "\"revision\"", fmt::format("{}", s.revision));
    for (const auto& [key, value] : s.extra) {
        out += ",\n";
        appendMember(out, json::quote(key), value);
    }
    out += "\n}\n";
    return out;
}

Sidecar readSidecar(std::string_view text) {
    Sidecar s;
    json::Reader r{text, 0};
    r.skipWhiteSpace();
    if (r.atEnd() || r.peek() != '{')
        r.fail("expected an object");
    ++r.pos;
    r.skipWhiteSpace();
    if (!r.atEnd() && r.peek() == '}') {
        ++r.pos;
    } else {
        for (;;) {
            std::string key = json::readString(r);
            r.skipWhiteSpace();
            if (r.atEnd() || r.peek() != ':')
                r.fail("expected ':'");
            ++r.pos;
            const json::Reader valueStart{text, r.pos};
            const std::string_view raw = json::readValue(r);
            // Where a number field that does not read is reported: its first byte.
            json::Reader numberAt = valueStart;
            numberAt.skipWhiteSpace();
            if (key == "format") {
                if (decodeString(raw) != "qxe")
                    r.fail("not an editor sidecar");
            } else if (key == "origin") {
                s.origin = decodeString(raw);
            } else if (key == "formatVersion") {
                s.formatVersion = readFormatVersion(numberAt, raw);
            } else if (key == "originStock") {
                s.originStock = raw == "true";
            } else if (key == "revision") {
                s.revision = readRevision(numberAt, raw);
            } else {
                s.extra.insert_or_assign(std::move(key), std::string(raw));
            }
            r.skipWhiteSpace();
            if (r.atEnd())
                r.fail("expected ','");
            if (r.peek() == '}') {
                ++r.pos;
                break;
            }
            if (r.peek() != ',')
                r.fail("expected ','");
            ++r.pos;
        }
    }
    r.skipWhiteSpace();
    if (!r.atEnd())
        r.fail("text after the object");
    return s;
}

} // namespace qor::mapedit

// The co-op party's pure rules.

#include "modes/coop/party_rules.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qor::coop {

namespace {

struct ScaleRow {
    float healthBase, damageBase, healthStep, damageStep;
};
constexpr std::array<ScaleRow, 4> kScaleRows{{
    {0.75f, 0.75f, 0.4f, 0.1f},
    {1.0f, 1.0f, 0.6f, 0.15f},
    {1.25f, 1.15f, 0.8f, 0.2f},
    {1.5f, 1.3f, 1.0f, 0.25f},
}};

constexpr std::size_t kStemBytes = 40;

std::string spaced(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

// "%.9g" whatever the process's locale says the decimal point is.
std::string number9(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    std::string out(buffer);
    const char point = *std::localeconv()->decimal_point;
    if (point != '.')
        std::replace(out.begin(), out.end(), point, '.');
    return out;
}

std::optional<float> readFloat(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

template <typename T>
std::optional<T> readInteger(std::string_view text) {
    T value = 0;
    if (text.empty())
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

PartyScales partyScales(std::int32_t difficulty, std::int32_t members, float normalHealth, float normalDamage) {
    const std::size_t d = static_cast<std::size_t>(std::clamp(difficulty, 0, 3));
    ScaleRow row = kScaleRows[d];
    if (d == 1) {
        row.healthStep = normalHealth;
        row.damageStep = normalDamage;
    }
    const float extra = static_cast<float>(std::max(members, 1) - 1);
    return {row.healthBase + row.healthStep * extra, row.damageBase + row.damageStep * extra};
}

std::string characterStem(std::string_view key) {
    std::string stem(key.substr(0, std::min(key.size(), kStemBytes)));
    for (char& c : stem) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain)
            c = '_';
    }
    std::uint32_t hash = 0x811c9dc5u;
    for (char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return stem + "-" + hex;
}

std::string exitMapName(std::string_view text) {
    for (char stop : {'\0', ':', '.'})
        text = text.substr(0, text.find(stop));
    return std::string(text);
}

std::string rollLine(const PartyRecord& record) {
    std::string line = spaced(record.key) + '\t' + spaced(record.name) + '\t' + std::to_string(record.playerClass) +
                       '\t' + spaced(record.map) + '\t' + number9(record.x) + '\t' + number9(record.y) + '\t';
    for (std::size_t i = 0; i < record.followers.size(); ++i) {
        if (i != 0)
            line += ',';
        line += std::to_string(record.followers[i]);
    }
    return line;
}

std::optional<PartyRecord> readRollLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    if (fields.size() < 7 || fields[0].empty())
        return std::nullopt;
    const auto playerClass = readInteger<std::int64_t>(fields[2]);
    const auto x = readFloat(fields[4]);
    const auto y = readFloat(fields[5]);
    if (!playerClass || !x || !y)
        return std::nullopt;
    PartyRecord record{std::string(fields[0]),
                       std::string(fields[1]),
                       static_cast<std::uint8_t>(*playerClass & 0xFF),
                       std::string(fields[3]),
                       *x,
                       *y,
                       {}};
    std::string_view rest = fields[6];
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        if (!piece.empty()) {
            const auto extent = readInteger<std::uint32_t>(piece);
            if (!extent)
                return std::nullopt;
            record.followers.push_back(*extent);
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return record;
}

} // namespace qor::coop

#include "script/quest_variables.h"

#include <algorithm>

namespace qor::script {

namespace {

unsigned char lower(char c) noexcept {
    unsigned char b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

bool equalCaseless(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool startsCaseless(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && equalCaseless(text.substr(0, prefix.size()), prefix);
}

// The first occurrence of `s` at or after `from` ends exactly at the end.
bool firstOccurrenceEndsAtEnd(std::string_view key, std::string_view s, std::size_t from) noexcept {
    std::size_t at = key.find(s, from);
    return at != std::string_view::npos && at + s.size() == key.size();
}

} // namespace

std::string QuestVariables::scoped(std::string_view mapName, std::string_view name) {
    if (name.find(':') != std::string_view::npos)
        return std::string(name);
    std::string key(mapName);
    key += ':';
    key += name;
    return key;
}

bool QuestVariables::set(std::string_view mapName, std::string_view name, std::int32_t isFloat, std::int32_t value) {
    std::string key = scoped(mapName, name);
    for (QuestVariable& r : records)
        if (equalCaseless(r.key, key)) {
            r.value = value;
            return true;
        }
    if (records.size() >= kMaxRecords)
        return false;
    records.push_back({std::move(key), isFloat, value});
    return true;
}

std::int32_t QuestVariables::get(std::string_view mapName, std::string_view name) const {
    std::string key = scoped(mapName, name);
    for (const QuestVariable& r : records)
        if (equalCaseless(r.key, key))
            return r.value;
    return 0;
}

void QuestVariables::reset(std::string_view mapName, std::string_view pattern) {
    const std::string k = scoped(mapName, pattern);
    const std::size_t star = k.find('*');
    if (star == std::string::npos) {
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const QuestVariable& r) { return equalCaseless(r.key, k); });
        if (it != records.end())
            records.erase(it);
        return;
    }
    if (k == "*:*") {
        records.clear();
        return;
    }
    if (star == k.size() - 1) {
        std::string_view prefix = std::string_view(k).substr(0, star);
        std::erase_if(records, [&](const QuestVariable& r) { return startsCaseless(r.key, prefix); });
        return;
    }
    if (star == 0) {
        std::string_view s = std::string_view(k).substr(1);
        std::erase_if(records, [&](const QuestVariable& r) { return firstOccurrenceEndsAtEnd(r.key, s, 0); });
        return;
    }
    // A scoped pattern always holds a colon.
    const std::size_t c = k.find(':');
    if (c == std::string::npos)
        return;
    std::string_view p = std::string_view(k).substr(0, c + 1);
    std::string_view s = c + 2 <= k.size() ? std::string_view(k).substr(c + 2) : std::string_view();
    std::erase_if(records, [&](const QuestVariable& r) {
        return startsCaseless(r.key, p) && r.key.size() >= c + 2 && firstOccurrenceEndsAtEnd(r.key, s, c + 2);
    });
}

} // namespace qor::script

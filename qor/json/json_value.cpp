#include "qor/json/json_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>

namespace qor::json {

Value::Value(bool value) : kind(Kind::Bool), flag(value) {}

Value::Value(std::int32_t value) : kind(Kind::Number), text(std::to_string(value)) {}

Value::Value(double value) : kind(Kind::Number) {
    if (!std::isfinite(value)) {
        text = "0";
        return;
    }
    // Without a format, to_chars gives the shortest round-trip form and picks
    // fixed or exponent notation by length, fixed on a tie.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.assign(buffer, result.ptr);
}

Value::Value(std::string_view value) : kind(Kind::String), text(value) {}

Value::Value(const char* value) : Value(std::string_view(value)) {}

Value::Value(std::vector<Value> elements) : kind(Kind::Array), items(std::move(elements)) {}

Value Value::object() {
    Value v;
    v.kind = Kind::Object;
    return v;
}

double Value::number() const {
    if (kind != Kind::Number)
        return 0;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end)
        return 0;
    return value;
}

const Value* Value::find(std::string_view key) const {
    if (kind != Kind::Object)
        return nullptr;
    for (const Member& m : members)
        if (m.key == key)
            return &m.value;
    return nullptr;
}

Value* Value::find(std::string_view key) {
    return const_cast<Value*>(std::as_const(*this).find(key));
}

bool Value::remove(std::string_view key) {
    if (kind != Kind::Object)
        return false;
    return std::erase_if(members, [&](const Member& m) { return m.key == key; }) != 0;
}

void Value::set(std::string_view key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    if (kind != Kind::Object)
        *this = object();
    members.push_back(Member{std::string(key), std::move(value)});
}

void Value::setAfter(std::string_view key, Value value, std::string_view afterKey) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    if (kind != Kind::Object)
        *this = object();
    const auto after = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.key == afterKey; });
    const auto at = after == members.end() ? members.end() : std::next(after);
    members.insert(at, Member{std::string(key), std::move(value)});
}

} // namespace qor::json

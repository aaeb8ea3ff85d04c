#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The JSON document model: a value tree whose objects keep their members in
// order and whose numbers keep the text they were read or made from, so that a
// document read and written again changes only what was edited.
namespace qor::json {

enum class Kind : std::uint8_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct Member;

// Only the fields of the value's own kind mean anything.
struct Value {
    Kind kind = Kind::Null;
    bool flag = false;           // a Bool's truth value
    std::string text;            // a String's decoded bytes, or a Number's text
    std::vector<Value> items;    // an Array's elements
    std::vector<Member> members; // an Object's members, in order, keys unique

    Value() = default;
    Value(bool value);
    // A Number written in decimal.
    Value(std::int32_t value);
    // A Number in the shortest text that reads back as the same double, fixed or
    // exponent notation, whichever is shorter; "0" for infinities and NaN.
    Value(double value);
    Value(std::string_view value);
    Value(const char* value); // a String, not a Bool
    // An Array taking the elements over.
    Value(std::vector<Value> elements);
    // An Object with no members.
    static Value object();

    // A Number's text as a double; 0 when it does not read and for other kinds.
    double number() const;
    // The value of the first member with the key; null when there is none or
    // the value is not an Object.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Removes every member with the key from an Object; true when any was there.
    bool remove(std::string_view key);
    // Replaces the value of the member with the key, or (turning the value into
    // an Object when it is not one) appends a new member.
    void set(std::string_view key, Value value);
    // As set, but a new member goes right after the first member named afterKey
    // (at the end when there is none).
    void setAfter(std::string_view key, Value value, std::string_view afterKey);
};

struct Member {
    std::string key;
    Value value;
};

} // namespace qor::json

#pragma once
// The keys of an object type that a thing patch may write and the rules its
// values must pass: a value is refused where the stock game would read it
// otherwise than it is written, with a text that says how.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

// The keys the stock game reads in a type record, in two lists searched in
// order (a key in both is spelled the same in both).
extern const std::array<std::string_view, 21> thingKeysFirst;
extern const std::array<std::string_view, 28> thingKeysSecond;
extern const std::array<std::string_view, 15> materialNames;

// The key table's spelling of the key (letter case ignored), or none.
std::optional<std::string_view> knownThingKey(std::string_view key);
// None for an empty key or one with a byte outside '!'..'~' or a '='.
std::optional<std::string_view> canonicalThingKey(std::string_view key);
// XFER, COLLIDE, CLASS and FLAGS: never changed on an existing type.
bool isFixedTypeKey(std::string_view key);

// Why the value is refused for the key (in the key table's spelling), or
// empty. May rewrite the value (names in their table spelling, "NULL").
// `current`: the type's present value for the key, empty when none.
std::string checkThingValue(std::string_view key, std::string& value, std::string_view current);

bool isDecimalNumber(std::string_view text);
// Maximal runs of bytes other than blank and tab.
std::vector<std::string_view> splitWords(std::string_view text);
// `message` unless there are exactly `count` words, each an optional '-' and
// 1 to 10 digits, each from `lowest` to `highest`; else empty.
std::string checkWholeNumbers(const std::vector<std::string_view>& words, std::size_t count, std::int64_t lowest,
                              std::int64_t highest, std::string_view message);

} // namespace qor::content

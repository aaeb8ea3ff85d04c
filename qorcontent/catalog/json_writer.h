#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace videotools {

// A streaming writer of indented JSON text: every member and element on a line
// of its own, two spaces of indentation for each open container.
struct JsonWriter {
    std::string out;
    std::vector<std::array<char, 2>> stack; // closing character, 1 while still empty
    bool afterKey = false;

    void beforeValue();
    void open(char c);
    void close(char c);
    void key(std::string_view name);
    // The text as a JSON string: valid UTF-8 as it stands, other bytes from
    // 0x80 and control bytes as \u00XX.
    void string(std::string_view text);
    void field(std::string_view name, std::string_view text);
    void field(std::string_view name, const char* text) { field(name, std::string_view(text)); }
    void field(std::string_view name, std::int32_t number);
    // A literal value (null, true, a number) written as given.
    void literal(std::string_view text);
};

} // namespace videotools

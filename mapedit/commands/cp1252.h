#pragma once

// Map texts are 8-bit Windows-1252 bytes; the editor's interface works in
// UTF-8. These convert between the two.

#include <cstddef>
#include <string>

namespace qor::mapedit {

// The UTF-8 text of Windows-1252 bytes; the five unassigned bytes become
// U+FFFD.
std::string fromCp1252(const char* bytes, std::size_t length);
inline std::string fromCp1252(const std::string& bytes) {
    return fromCp1252(bytes.data(), bytes.size());
}

// The Windows-1252 bytes of a UTF-8 text. A character the code page lacks
// becomes '?', a NUL is dropped; `lossy`, when given, tells whether either
// happened.
std::string toCp1252(const char* text, std::size_t length, bool* lossy = nullptr);
inline std::string toCp1252(const std::string& text, bool* lossy = nullptr) {
    return toCp1252(text.data(), text.size(), lossy);
}

// toCp1252, then cut to at most `limit` bytes; `cut`, when given, tells
// whether bytes were cut off.
std::string toCp1252Capped(const char* text, std::size_t length, std::size_t limit, bool* lossy = nullptr,
                           bool* cut = nullptr);
inline std::string toCp1252Capped(const std::string& text, std::size_t limit, bool* lossy = nullptr,
                                  bool* cut = nullptr) {
    return toCp1252Capped(text.data(), text.size(), limit, lossy, cut);
}

} // namespace qor::mapedit

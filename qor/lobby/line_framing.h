#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Cutting the server's byte stream into lines.
namespace qor::lobby {

// Appends the bytes to `buffer`, then hands every line that an LF ends (less
// one CR right before the LF) to `handler`, and keeps only the bytes after the
// last LF. Returns false, with `buffer` emptied and the rest of the bytes
// unread, once a line, finished or not, is longer than kMaxServerLine.
bool splitLines(std::string& buffer, const std::uint8_t* bytes, std::size_t count,
                const std::function<void(std::string_view)>& handler);

} // namespace qor::lobby

#pragma once

// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/') and '=' pads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

// The encoding with a line feed after every 76th character.
std::string base64Lines(const std::vector<std::uint8_t>& bytes);

// Space, tab, carriage return and line feed are skipped; the first '='
// ends the data; any other byte outside the alphabet gives none. Bits short
// of a byte at the end are dropped.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

} // namespace qor::mapedit

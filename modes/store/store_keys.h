#pragma once

// The keys of a mod's persistent store (and of its records): 1 to 160 bytes
// of 1 to 8 parts joined by "/", each part 1 to 64 of a-z, 0-9, _ and -, and
// none a device name on Windows. A key is at once a file path below the
// store's folder.

#include <optional>
#include <string>
#include <string_view>

namespace qor::modes::script {

inline constexpr std::size_t kMaxKeyBytes = 160;
inline constexpr std::size_t kMaxKeyPartBytes = 64;
inline constexpr std::size_t kMaxKeyParts = 8;

// Empty for a valid key, else the reason.
std::string keyProblem(std::string_view key);
// A key part made of any text (capitals and other bytes written as "-" and
// two hexadecimal digits); none when it would pass 64 letters.
std::optional<std::string> keyPartOf(std::string_view text);
bool isWindowsDeviceName(std::string_view part);

} // namespace qor::modes::script

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::client {

// The converter of names, passwords and chat texts: one UTF-16 unit per code
// point, continuation bytes taken as they come, code points above 0xFFFF as
// '?', and a lead byte without enough bytes behind it read as a shorter one
// (as the last byte it stands for itself).
std::u16string utf8ToUtf16(const char* data, std::size_t size);
inline std::u16string utf8ToUtf16(std::string_view text) {
    return utf8ToUtf16(text.data(), text.size());
}

} // namespace qor::client

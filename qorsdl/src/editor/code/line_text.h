#pragma once

// Helpers over a line's bytes shared by the code editor's model and its
// drawing: ASCII lower case and visual columns (tabs every 4 columns, UTF-8
// continuation bytes taking none).

#include "mapedit/code_text/code_tokenizer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace qorsdl::editor {

using qor::mapedit::isContinuationByte;

constexpr int tabWidth = 4;

inline std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The visual column after a byte drawn at visual column v.
inline std::int64_t visualAfter(std::int64_t v, unsigned char byte) {
    if (isContinuationByte(byte))
        return v;
    if (byte == '\t')
        return (v / tabWidth + 1) * tabWidth;
    return v + 1;
}

inline int visualWidth(std::string_view bytes) {
    std::int64_t v = 0;
    for (char c : bytes)
        v = visualAfter(v, static_cast<unsigned char>(c));
    return static_cast<int>(std::min<std::int64_t>(v, std::numeric_limits<int>::max()));
}

} // namespace qorsdl::editor

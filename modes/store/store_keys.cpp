#include "modes/store/store_keys.h"

#include <fmt/format.h>

namespace qor::modes::script {

namespace {

bool keyByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

void appendHex(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back('-');
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

} // namespace

bool isWindowsDeviceName(std::string_view part) {
    if (part == "con" || part == "prn" || part == "aux" || part == "nul")
        return true;
    return part.size() == 4 && (part.substr(0, 3) == "com" || part.substr(0, 3) == "lpt") && part[3] >= '1' &&
           part[3] <= '9';
}

std::string keyProblem(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyBytes)
        return fmt::format("a key is 1-{} letters", kMaxKeyBytes);
    std::size_t start = 0;
    for (std::size_t parts = 1;; ++parts) {
        const std::size_t slash = key.find('/', start);
        const std::string_view part = key.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part.size() > kMaxKeyPartBytes)
            return fmt::format("each part of a key (between /) is 1-{} letters", kMaxKeyPartBytes);
        for (char c : part)
            if (!keyByte(c))
                return "a key is a-z, 0-9, _ and - (lower case), its parts joined by / (qor.store.keyOf makes a part "
                       "of any text)";
        if (isWindowsDeviceName(part))
            return fmt::format("\"{}\" can't be a part of a key (a device's name on Windows)", part);
        if (parts > kMaxKeyParts)
            return fmt::format("a key has at most {} parts", kMaxKeyParts);
        if (slash == std::string_view::npos)
            return {};
        start = slash + 1;
    }
}

std::optional<std::string> keyPartOf(std::string_view text) {
    if (text.empty())
        return std::string("-");
    std::string out;
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(c);
        else
            appendHex(out, static_cast<unsigned char>(c));
        if (out.size() > kMaxKeyPartBytes)
            return std::nullopt;
    }
    if (isWindowsDeviceName(out)) {
        std::string made;
        appendHex(made, static_cast<unsigned char>(out[0]));
        made += out.substr(1);
        out = std::move(made);
    }
    return out;
}

} // namespace qor::modes::script

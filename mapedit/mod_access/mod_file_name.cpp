#include "mapedit/mod_access/mod_file_name.h"

#include "qor/core/ascii_case.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::mapedit {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool wellFormedUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<std::uint8_t>(s[i]);
        int more = 0;
        std::uint32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            more = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3;
            cp = lead & 0x07;
        } else {
            return false;
        }
        if (s.size() - i - 1 < static_cast<std::size_t>(more))
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<std::uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += 1 + more;
    }
    return true;
}

bool isDeviceStem(std::string_view part) {
    std::string stem(part.substr(0, part.find('.')));
    for (char& c : stem)
        c = lower(c);
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
        return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9';
}

bool acceptablePart(std::string_view part) {
    if (part.empty() || part == "." || part == "..")
        return false;
    if (part.back() == '.' || part.back() == ' ')
        return false;
    if (isDeviceStem(part))
        return false;
    for (char ch : part) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (std::string_view("<>:\"\\|?*").find(ch) != std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace

std::string lowerAscii(std::string_view text) {
    return qor::lowerAscii(text);
}

std::string cutWholeCharacters(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return std::string(text);
    std::size_t cut = limit;
    // Back over continuation bytes to the lead of the character the limit splits.
    std::size_t lead = cut;
    while (lead > 0 && (static_cast<std::uint8_t>(text[lead]) & 0xC0) == 0x80 && cut - lead < 3)
        --lead;
    if (lead != cut) {
        const auto b = static_cast<std::uint8_t>(text[lead]);
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (b >= 0xC0 && lead + length > cut)
            cut = lead;
    }
    return std::string(text.substr(0, cut));
}

bool modNamesClash(std::string_view a, std::string_view b) {
    if (a == b)
        return false;
    const std::string la = lowerAscii(a);
    const std::string lb = lowerAscii(b);
    if (la == lb)
        return true;
    const auto holds = [](const std::string& folder, const std::string& name) {
        return name.size() > folder.size() && name.starts_with(folder) && name[folder.size()] == '/';
    };
    return holds(la, lb) || holds(lb, la);
}

bool isModFileName(std::string_view name) {
    if (name.empty() || name.size() > 128)
        return false;
    if (name.front() == '/' || name.back() == '/')
        return false;
    if (!wellFormedUtf8(name))
        return false;
    int parts = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t slash = name.find('/', from);
        const std::string_view part =
            name.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
        if (!acceptablePart(part) || ++parts > 8)
            return false;
        if (slash == std::string_view::npos)
            break;
        from = slash + 1;
    }
    static constexpr std::string_view saving = ".saving";
    if (name.size() >= saving.size()) {
        const std::string_view tail = name.substr(name.size() - saving.size());
        for (std::size_t i = 0; i < saving.size(); ++i)
            if (lower(tail[i]) != saving[i])
                return true;
        return false;
    }
    return true;
}

} // namespace qor::mapedit

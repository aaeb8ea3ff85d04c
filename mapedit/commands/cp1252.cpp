#include "mapedit/commands/cp1252.h"

#include <array>
#include <cstdint>

namespace qor::mapedit {
namespace {

// The code points of the bytes 0x80 to 0x9F; 0 marks the unassigned ones.
constexpr std::array<std::uint16_t, 32> high = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void putUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The byte of a decoded code point; none (-1) when the code page lacks it.
int byteOf(std::uint32_t cp) {
    if ((cp >= 0x01 && cp <= 0x7F) || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (std::size_t i = 0; i < high.size(); ++i)
        if (high[i] != 0 && high[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

} // namespace

std::string fromCp1252(const char* bytes, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80 || b >= 0xA0) {
            putUtf8(out, b);
        } else {
            const std::uint16_t cp = high[b - 0x80];
            putUtf8(out, cp == 0 ? 0xFFFD : cp);
        }
    }
    return out;
}

std::string toCp1252(const char* text, std::size_t length, bool* lossy) {
    std::string out;
    out.reserve(length);
    bool lost = false;
    auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t b = at(i);
        std::uint32_t cp = 0;
        if (b < 0x80) {
            if (b != 0)
                out.push_back(static_cast<char>(b));
            else
                lost = true;
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0 && length - i >= 2) {
            cp = (std::uint32_t{b & 0x1Fu} << 6) | (at(i + 1) & 0x3Fu);
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && length - i >= 3) {
            cp = (std::uint32_t{b & 0x0Fu} << 12) | (std::uint32_t{at(i + 1) & 0x3Fu} << 6) | (at(i + 2) & 0x3Fu);
            i += 3;
        } else if ((b & 0xF8) == 0xF0 && length - i >= 4) {
            out.push_back('?');
            lost = true;
            i += 4;
            continue;
        } else {
            out.push_back('?');
            lost = true;
            ++i;
            continue;
        }
        if (cp == 0) {
            lost = true;
            continue;
        }
        const int byte = byteOf(cp);
        if (byte < 0) {
            out.push_back('?');
            lost = true;
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    if (lossy != nullptr)
        *lossy = lost;
    return out;
}

std::string toCp1252Capped(const char* text, std::size_t length, std::size_t limit, bool* lossy, bool* cut) {
    std::string out = toCp1252(text, length, lossy);
    const bool over = out.size() > limit;
    if (over)
        out.resize(limit);
    if (cut != nullptr)
        *cut = over;
    return out;
}

} // namespace qor::mapedit

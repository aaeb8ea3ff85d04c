#include "mapedit/base/chord.h"

#include "qor/core/ascii_case.h"

namespace qor::mapedit {

namespace {

bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string upperKey(char c) {
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    return std::string(1, c);
}

} // namespace

bool chordsEqual(const Chord& a, const Chord& b) {
    return a.ctrl == b.ctrl && a.shift == b.shift && a.alt == b.alt && qor::equalsIgnoringCase(a.key, b.key);
}

Chord chordOfKeyPress(std::uint16_t modifiers, std::string_view keyName) {
    return Chord{(modifiers & 0x00C0) != 0, (modifiers & 0x0003) != 0, (modifiers & 0x0300) != 0, std::string(keyName)};
}

std::string_view trimSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::optional<Chord> parseChord(std::string_view text) {
    Chord chord;
    std::string_view rest = trimSpace(text);
    if (rest.empty())
        return chord;
    if (rest.size() == 1) {
        chord.key = upperKey(rest[0]);
        return chord;
    }
    for (;;) {
        // A plus sign in first place is the key itself, not a separator.
        const std::size_t plus = rest.find('+', 1);
        if (plus == std::string_view::npos) {
            chord.key = std::string(rest);
            return chord;
        }
        const std::string_view word = trimSpace(rest.substr(0, plus));
        if (qor::equalsIgnoringCase(word, "ctrl") || qor::equalsIgnoringCase(word, "control"))
            chord.ctrl = true;
        else if (qor::equalsIgnoringCase(word, "shift"))
            chord.shift = true;
        else if (qor::equalsIgnoringCase(word, "alt"))
            chord.alt = true;
        else
            return std::nullopt;
        rest = trimSpace(rest.substr(plus + 1));
        if (rest.empty())
            return std::nullopt;
        if (rest.size() == 1) {
            chord.key = upperKey(rest[0]);
            return chord;
        }
    }
}

std::string formatChord(const Chord& chord) {
    if (chord.key.empty())
        return {};
    std::string text;
    if (chord.ctrl)
        text += "Ctrl+";
    if (chord.shift)
        text += "Shift+";
    if (chord.alt)
        text += "Alt+";
    return text + chord.key;
}

} // namespace qor::mapedit

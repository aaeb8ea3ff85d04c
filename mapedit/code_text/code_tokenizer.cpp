#include "mapedit/code_text/code_tokenizer.h"

#include <array>
#include <cstddef>

namespace qor::mapedit {
namespace {

constexpr std::array<std::string_view, 22> luauKeywords = {
    "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",    "in",
    "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while", "continue"};

constexpr std::array<std::string_view, 22> mapScriptKeywords = {
    "if",   "else",  "while", "for",   "switch", "case",  "default", "break", "continue", "return", "goto",
    "true", "false", "self",  "other", "TRUE",   "FALSE", "SELF",    "OTHER", "assert",   "Wait",   "__goto_if"};

constexpr std::array<std::string_view, 5> mapScriptTypeNames = {"int", "float", "void", "string", "object"};

template <std::size_t N>
bool inTable(const std::array<std::string_view, N>& table, std::string_view word) {
    for (std::string_view entry : table)
        if (entry.size() == word.size() && entry == word)
            return true;
    return false;
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::uint8_t cls(TokenClass c) {
    return static_cast<std::uint8_t>(c);
}

// A scan over one line: the position and the tokens so far.
struct Scan {
    std::string_view line;
    std::vector<Token>& out;
    std::size_t pos = 0;

    std::size_t size() const { return line.size(); }
    unsigned char at(std::size_t i) const { return static_cast<unsigned char>(line[i]); }
    bool has(std::size_t i, char c) const { return i < line.size() && line[i] == c; }

    void emit(std::size_t begin, std::size_t end, std::uint8_t tokenClass) {
        if (end > begin)
            out.push_back(Token{static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end), tokenClass});
        pos = end;
    }
    void skipBlanks() {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
    }
    // One character: a byte and the continuation bytes after it.
    std::size_t characterEnd(std::size_t i) const {
        ++i;
        while (i < line.size() && isContinuationByte(at(i)))
            ++i;
        return i;
    }
    // A quoted string from the opening quote at pos: through the next same
    // quote, a backslash taking the byte after it; else to the line's end.
    std::size_t quotedEnd(char quote) const {
        std::size_t i = pos + 1;
        while (i < line.size()) {
            if (line[i] == '\\') {
                i += 2;
            } else if (line[i] == quote) {
                return i + 1;
            } else {
                ++i;
            }
        }
        return line.size();
    }
    std::size_t wordEnd() const {
        std::size_t i = pos;
        while (i < line.size() && isWordByte(at(i)))
            ++i;
        return i;
    }
    bool startsNumber() const {
        return isDigit(at(pos)) || (line[pos] == '.' && pos + 1 < size() && isDigit(at(pos + 1)));
    }
};

// A long bracket's level at p ("[", "=" times the level, "["), or -1.
int longBracketLevel(std::string_view line, std::size_t p) {
    if (p >= line.size() || line[p] != '[')
        return -1;
    std::size_t i = p + 1;
    while (i < line.size() && line[i] == '=')
        ++i;
    const std::size_t level = i - p - 1;
    if (i >= line.size() || line[i] != '[' || level > static_cast<std::size_t>(luauMaxBracketLevel))
        return -1;
    return static_cast<int>(level);
}

// The end (one past) of the first closer of the level at or after from, or
// npos.
std::size_t longBracketCloseEnd(std::string_view line, std::size_t from, int level) {
    const std::size_t need = static_cast<std::size_t>(level) + 2;
    for (std::size_t i = line.find(']', from); i != std::string_view::npos; i = line.find(']', i + 1)) {
        if (line.size() - i < need)
            return std::string_view::npos;
        std::size_t j = i + 1;
        while (j < i + need - 1 && line[j] == '=')
            ++j;
        if (j == i + need - 1 && line[j] == ']')
            return j + 1;
    }
    return std::string_view::npos;
}

void mapScriptLine(Scan& s, std::uint8_t& state, const ClassifyHook& classify) {
    if (state != 0 && state != 1)
        state = 0;
    if (state == 1) {
        const std::size_t close = s.line.find("*/");
        if (close == std::string_view::npos) {
            s.emit(0, s.size(), cls(TokenClass::Comment));
            return;
        }
        s.emit(0, close + 2, cls(TokenClass::Comment));
        state = 0;
    }
    for (;;) {
        s.skipBlanks();
        if (s.pos >= s.size())
            return;
        const unsigned char c = s.at(s.pos);
        if (c == '/' && s.has(s.pos + 1, '/')) {
            s.emit(s.pos, s.size(), cls(s.has(s.pos + 2, '@') ? TokenClass::Directive : TokenClass::Comment));
            state = 0;
            return;
        }
        if (c == '/' && s.has(s.pos + 1, '*')) {
            const std::size_t close = s.line.find("*/", s.pos + 2);
            if (close == std::string_view::npos) {
                s.emit(s.pos, s.size(), cls(TokenClass::Comment));
                state = 1;
                return;
            }
            s.emit(s.pos, close + 2, cls(TokenClass::Comment));
        } else if (c == '"') {
            s.emit(s.pos, s.quotedEnd('"'), cls(TokenClass::String));
        } else if (s.startsNumber()) {
            std::size_t i = s.pos;
            while (i < s.size() && (isLetter(s.at(i)) || isDigit(s.at(i)) || s.line[i] == '.'))
                ++i;
            s.emit(s.pos, i, cls(TokenClass::Number));
        } else if (isLetter(c) || c == '_') {
            const std::size_t end = s.wordEnd();
            const std::string_view word = s.line.substr(s.pos, end - s.pos);
            std::uint8_t tokenClass = cls(TokenClass::Plain);
            if (inTable(mapScriptTypeNames, word))
                tokenClass = cls(TokenClass::TypeName);
            else if (inTable(mapScriptKeywords, word) || word == "__goto_ifnot")
                tokenClass = cls(TokenClass::Keyword);
            else if (classify)
                tokenClass = classify(word);
            s.emit(s.pos, end, tokenClass);
        } else {
            s.emit(s.pos, s.characterEnd(s.pos), cls(TokenClass::Punctuation));
        }
    }
}

// A long comment or string whose opening bracket ends at bodyStart: through
// its closer, or to the line's end leaving the state that carries it on.
void luauLongBracket(Scan& s, std::size_t begin, std::size_t bodyStart, int level, bool comment, std::uint8_t& state) {
    const TokenClass tokenClass = comment ? TokenClass::Comment : TokenClass::String;
    const std::size_t end = longBracketCloseEnd(s.line, bodyStart, level);
    if (end == std::string_view::npos) {
        s.emit(begin, s.size(), cls(tokenClass));
        state = static_cast<std::uint8_t>((comment ? luauLongCommentState : luauLongStringState) + level);
        return;
    }
    s.emit(begin, end, cls(tokenClass));
}

void luauLine(Scan& s, std::uint8_t& state, const ClassifyHook& classify) {
    if (state >= luauLongStringState + luauMaxBracketLevel + 1)
        state = 0;
    if (state != 0) {
        const bool comment = state < luauLongStringState;
        const int level = comment ? state - luauLongCommentState : state - luauLongStringState;
        const std::size_t end = longBracketCloseEnd(s.line, 0, level);
        const TokenClass tokenClass = comment ? TokenClass::Comment : TokenClass::String;
        if (end == std::string_view::npos) {
            s.emit(0, s.size(), cls(tokenClass));
            return;
        }
        s.emit(0, end, cls(tokenClass));
        state = 0;
    }
    for (;;) {
        s.skipBlanks();
        if (s.pos >= s.size() || state != 0)
            return;
        const unsigned char c = s.at(s.pos);
        int level = -1;
        if (c == '-' && s.has(s.pos + 1, '-')) {
            level = longBracketLevel(s.line, s.pos + 2);
            if (level < 0) {
                s.emit(s.pos, s.size(), cls(TokenClass::Comment));
                return;
            }
            luauLongBracket(s, s.pos, s.pos + 2 + static_cast<std::size_t>(level) + 2, level, true, state);
        } else if ((level = longBracketLevel(s.line, s.pos)) >= 0) {
            luauLongBracket(s, s.pos, s.pos + static_cast<std::size_t>(level) + 2, level, false, state);
        } else if (c == '"' || c == '\'' || c == '`') {
            s.emit(s.pos, s.quotedEnd(static_cast<char>(c)), cls(TokenClass::String));
        } else if (s.startsNumber()) {
            const bool hex = c == '0' && s.pos + 1 < s.size() && (s.line[s.pos + 1] == 'x' || s.line[s.pos + 1] == 'X');
            std::size_t i = s.pos;
            while (i < s.size()) {
                const unsigned char b = s.at(i);
                const bool sign =
                    (b == '+' || b == '-') && !hex && i > s.pos && (s.line[i - 1] == 'e' || s.line[i - 1] == 'E');
                if (!isWordByte(b) && b != '.' && !sign)
                    break;
                ++i;
            }
            s.emit(s.pos, i, cls(TokenClass::Number));
        } else if (isLetter(c) || c == '_') {
            const std::size_t end = s.wordEnd();
            const std::string_view word = s.line.substr(s.pos, end - s.pos);
            std::uint8_t tokenClass = cls(TokenClass::Plain);
            if (inTable(luauKeywords, word))
                tokenClass = cls(TokenClass::Keyword);
            else if (classify)
                tokenClass = classify(word);
            s.emit(s.pos, end, tokenClass);
        } else {
            s.emit(s.pos, s.characterEnd(s.pos), cls(TokenClass::Punctuation));
        }
    }
}

} // namespace

void tokenizeLineInto(CodeLanguage language, std::string_view line, std::uint8_t& state, const ClassifyHook& classify,
                      std::vector<Token>& out) {
    out.clear();
    Scan scan{line, out};
    if (language == CodeLanguage::Luau)
        luauLine(scan, state, classify);
    else
        mapScriptLine(scan, state, classify);
}

std::vector<Token> tokenizeLine(CodeLanguage language, std::string_view line, std::uint8_t& state,
                                const ClassifyHook& classify) {
    std::vector<Token> tokens;
    tokenizeLineInto(language, line, state, classify, tokens);
    return tokens;
}

std::string_view lineCommentPrefix(CodeLanguage language) {
    return language == CodeLanguage::Luau ? "--" : "//";
}

bool luauOpensBlock(std::string_view head, std::uint8_t state) {
    const std::vector<Token> tokens = tokenizeLine(CodeLanguage::Luau, head, state);
    int depth = 0;
    std::string_view last;
    bool lastIsKeyword = false;
    for (const Token& token : tokens) {
        if (token.cls == cls(TokenClass::String) || token.cls == cls(TokenClass::Comment))
            continue;
        const std::string_view text =
            head.substr(static_cast<std::size_t>(token.begin), static_cast<std::size_t>(token.end - token.begin));
        last = text;
        lastIsKeyword = token.cls == cls(TokenClass::Keyword);
        if (lastIsKeyword) {
            if (text == "do" || text == "then" || text == "repeat" || text == "function")
                ++depth;
            else if (text == "end" || text == "until")
                --depth;
        } else if (token.cls == cls(TokenClass::Punctuation) && text.size() == 1) {
            const char c = text[0];
            if (c == '(' || c == '[' || c == '{')
                ++depth;
            else if (c == ')' || c == ']' || c == '}')
                --depth;
        }
    }
    if (state != 0)
        return false;
    return depth > 0 || (lastIsKeyword && last == "else");
}

bool isBlockCloserLine(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    const std::string_view word = line.substr(i);
    return word == "end" || word == "else" || word == "elseif" || word == "until";
}

} // namespace qor::mapedit

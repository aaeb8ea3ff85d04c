// The parser's token handling and errors, and the entry that parses a chunk.
#include "luau/parser_internal.h"

namespace qor::luau::detail {

void Parser::advance() {
    prevEnd_ = cur_.location.end;
    if (hasAhead_) {
        cur_ = ahead_;
        hasAhead_ = false;
    } else {
        cur_ = lexer_.next();
    }
    if (lexer_.tokenCount() > limits_.maxTokens)
        fail(cur_.location, fmt::format("source has too many tokens (the limit is {})", limits_.maxTokens));
    if (lexer_.tokenCount() % kFrontEndCheckInterval == 0)
        checkLimits();
}

void Parser::checkLimits() {
    if (limits_.maxMemoryBytes > 0 && arena_.reserved() > limits_.maxMemoryBytes)
        fail(cur_.location, "not enough memory to compile");
    if (limits_.expired && limits_.expired(limits_.expiredContext))
        fail(cur_.location, "compiling took too long");
}

const Token& Parser::lookahead() {
    if (!hasAhead_) {
        ahead_ = lexer_.next();
        hasAhead_ = true;
    }
    return ahead_;
}

void Parser::fail(Location location, std::string message) {
    throw ParseFailure{{location, std::move(message)}};
}

void Parser::expectFail(Tok type, const char* context) {
    Token expected;
    expected.type = type;
    std::string what = type == Tok::Eof ? "<eof>" : describe(expected);
    if (context)
        fail(cur_.location, fmt::format("Expected {} when parsing {}, got {}", what, context, describe(cur_)));
    fail(cur_.location, fmt::format("Expected {}, got {}", what, describe(cur_)));
}

void Parser::expect(Tok type, const char* context) {
    if (cur_.type != type)
        expectFail(type, context);
    advance();
}

void Parser::expectMatchFail(Tok type, const Token& begin, const std::string& extra) {
    Token expected;
    expected.type = type;
    Token opener;
    opener.type = begin.type;
    if (cur_.location.begin.line == begin.location.begin.line)
        fail(cur_.location, fmt::format("Expected {} (to close {} at column {}), got {}{}", describe(expected),
                                        describe(opener), begin.location.begin.column, describe(cur_), extra));
    fail(cur_.location, fmt::format("Expected {} (to close {} at line {}), got {}{}", describe(expected),
                                    describe(opener), begin.location.begin.line, describe(cur_), extra));
}

void Parser::expectMatch(Tok type, const Token& begin) {
    if (cur_.type != type)
        expectMatchFail(type, begin);
    advance();
}

void Parser::expectMatchEnd(Tok type, const Token& begin) {
    if (cur_.type != type) {
        if (suspect_.type != Tok::Eof && suspect_.location.begin.line > begin.location.begin.line) {
            Token opener;
            opener.type = suspect_.type;
            expectMatchFail(type, begin,
                            fmt::format("; did you forget to close {} at line {}?", describe(opener),
                                        suspect_.location.begin.line));
        }
        expectMatchFail(type, begin);
    }
    // An 'end' on another line and column than its opener hints at misleading
    // indentation: remember it to point at it if a later block is left open.
    if (cur_.location.begin.line != begin.location.begin.line &&
        cur_.location.begin.column != begin.location.begin.column &&
        suspect_.location.begin.line < begin.location.begin.line)
        suspect_ = begin;
    advance();
}

std::string_view Parser::parseName(const char* context) {
    if (cur_.type != Tok::Name) {
        if (context)
            fail(cur_.location, fmt::format("Expected identifier when parsing {}, got {}", context, describe(cur_)));
        fail(cur_.location, fmt::format("Expected identifier, got {}", describe(cur_)));
    }
    std::string_view name = cur_.text;
    advance();
    return name;
}

} // namespace qor::luau::detail

namespace qor::luau {

ParseResult parse(std::string_view source, const ParseLimits& limits) {
    ParseResult result;
    if (source.size() > limits.maxSourceBytes) {
        result.error = SyntaxError{
            {}, fmt::format("source is too large ({} bytes; the limit is {})", source.size(), limits.maxSourceBytes)};
        return result;
    }
    detail::Parser parser(source, result.arena, limits);
    try {
        result.root = parser.parseChunk();
    } catch (const detail::ParseFailure& failure) {
        result.error = failure.error;
        result.root = nullptr;
    }
    result.lines = parser.lines();
    result.tokens = parser.tokens();
    return result;
}

} // namespace qor::luau

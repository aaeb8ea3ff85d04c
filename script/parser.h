#pragma once
// The map-script parser: recursive descent with precedence climbing. It checks
// only the shape of the text; every syntax error goes through addParseError and
// parsing goes on. Nesting (parentheses, unary operators, operator chains,
// statements and blocks) is capped so that text from a map cannot exhaust the
// stack.

#include "script/lexer.h"
#include "script/syntax_tree.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qor::script {

inline constexpr int kMaxNesting = 256;

// "the end of the file", "'x'" for names and punctuation, "the number 12", "a string".
std::string describeToken(const Token& token);

class Parser {
public:
    Parser(const std::vector<Token>& tokens, std::vector<Problem>& problems) : tokens_(tokens), problems_(problems) {}

    const Token& peek(std::size_t k = 0) const {
        std::size_t i = index_ + k;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }
    void next() {
        if (index_ + 1 < tokens_.size())
            ++index_;
    }
    std::size_t index() const { return index_; }

    bool isWord(std::string_view word) const { return peek().kind == TokenKind::Name && peek().text == word; }
    bool isPunct(std::string_view p, std::size_t k = 0) const {
        return peek(k).kind == TokenKind::Punct && peek(k).text == p;
    }
    bool acceptPunct(std::string_view p);
    bool expectPunct(std::string_view p);
    void skipStatement();
    bool parseName(SourcePos& pos, std::string& name);
    void parseArrayLength(std::uint32_t& length);
    void parseTopLevel(std::vector<Decl>& decls);

    std::unique_ptr<Expr> parseUnary();
    std::unique_ptr<Expr> parseBinary(int minPrecedence);
    std::unique_ptr<Expr> parseAssignment();
    std::unique_ptr<Stmt> parseExpressionStatement();
    std::unique_ptr<Stmt> parseStatement(); // may be null
    std::unique_ptr<Stmt> parseBlock();

    std::vector<Problem>& problems() { return problems_; }
    std::size_t errorCount() const;

private:
    void error(std::string message) { addParseError(problems_, peek().pos, std::move(message)); }
    std::unique_ptr<Expr> parsePrimary();
    void parseCallArguments(Expr& call);
    std::unique_ptr<Stmt> parseLocalDeclaration(std::uint8_t type, SourcePos typePos);
    // Enters one level of nesting; false (after the error) past the cap.
    bool enter();
    // Sets the node's height from its children; true (after the error) when
    // the tree would grow past the cap.
    bool tooTall(Expr& node);

    const std::vector<Token>& tokens_;
    std::vector<Problem>& problems_;
    std::size_t index_ = 0;
    int depth_ = 0;

    friend struct NestingLevel;
};

} // namespace qor::script

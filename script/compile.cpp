// The compile driver: lex, read the compile flags, parse with recovery between
// top-level declarations, run the whole-program stage when nothing failed, and
// sort the problems.

#include "script/compile.h"

#include "script/compiler.h"
#include "script/lexer.h"
#include "script/parser.h"

#include <algorithm>
#include <exception>
#include <new>

namespace qor::script {

namespace {

SourcePos positionOf(std::string_view source, std::size_t offset) {
    SourcePos pos{1, 1};
    for (std::size_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++pos.line;
            pos.column = 1;
        } else {
            ++pos.column;
        }
    }
    return pos;
}

bool hasError(const std::vector<Problem>& problems) {
    return std::any_of(problems.begin(), problems.end(),
                       [](const Problem& p) { return p.severity == Severity::Error; });
}

// After a faulty declaration: up to the next ';' at depth 0 or the '}' that
// closes the depth, both consumed.
void skipDeclaration(Parser& parser) {
    int depth = 0;
    for (;;) {
        const Token& t = parser.peek();
        if (t.kind == TokenKind::End)
            return;
        if (t.kind == TokenKind::Punct) {
            if (t.text == "{") {
                ++depth;
            } else if (t.text == "}") {
                --depth;
                parser.next();
                if (depth < 1)
                    return;
                continue;
            } else if (t.text == ";" && depth == 0) {
                parser.next();
                return;
            }
        }
        parser.next();
    }
}

} // namespace

std::optional<std::string> embeddedSource(const std::vector<std::string>& strings) {
    if (strings.empty() || !std::string_view(strings.front()).starts_with(kEmbeddedSourceTag))
        return std::nullopt;
    return strings.front().substr(kEmbeddedSourceTag.size());
}

CompileResult compile(std::string_view source, const CompileOptions& options) {
    CompileResult result;
    std::vector<Problem>& problems = result.problems;
    try {
        std::vector<CompileFlag> flags;
        std::vector<Token> tokens = Lexer(source, problems).tokenize(flags);

        bool objectIsInt = false;
        bool rawObjectVars = false;
        for (const CompileFlag& flag : flags) {
            if (flag.text == "ignore_object_type")
                objectIsInt = true;
            else if (flag.text == "raw_object_vars")
                rawObjectVars = true;
            else
                addWarning(problems, flag.pos, "unknown compile flag //@" + flag.text);
        }
        if (options.embedSource) {
            std::size_t zero = source.find('\0');
            if (zero != std::string_view::npos)
                addError(problems, positionOf(source, zero),
                         "the source holds a zero byte, which the compiled script can't keep");
        }

        std::vector<Decl> decls;
        {
            Parser parser(tokens, problems);
            while (parser.peek().kind != TokenKind::End) {
                const std::size_t start = parser.index();
                const std::size_t before = problems.size();
                parser.parseTopLevel(decls);
                if (problems.size() > before)
                    skipDeclaration(parser);
                if (parser.index() == start)
                    parser.next();
            }
        }
        tokens.clear();
        tokens.shrink_to_fit();

        if (!hasError(problems)) {
            Compiler compiler(problems, result.debugInfo);
            compiler.objectIsInt = objectIsInt;
            compiler.rawObjectVars = rawObjectVars;
            result.program = compiler.compileProgram(decls, source, options);
            result.objectVariablesRefused = compiler.objectVarErrorGiven;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // Nothing in the compiler throws for bad source; should something
        // still escape, the caller gets an error rather than an exception.
        result.program.reset();
        addError(problems, SourcePos{1, 1}, std::string("internal: ") + e.what());
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.pos < b.pos; });
    return result;
}

} // namespace qor::script

// A type checker and linter for Luau scripts on our own parser: syntax
// errors, globals no declaration makes, the usual local lints, and in strict
// mode members, call arity and literal arguments against the declarations
// of the API a script sees. Built for untrusted sources: bounded in size,
// nesting, require chains and time.
#pragma once

#include "luau/ast.h"
#include "luau/parser.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor::luau::check {

// The declarations of one API: "declare function", "declare NAME: TYPE",
// "declare qor: { ... }" and the type aliases they use.
struct Definitions {
    std::string text; // the declarations as aliases our parser reads
    std::unique_ptr<ParseResult> parsed;
    std::map<std::string, const Type*, std::less<>> globals; // declared name -> its type
    std::map<std::string, const Type*, std::less<>> aliases; // type alias -> its type
    std::string error;                                       // empty when the text read
};

std::shared_ptr<const Definitions> parseDefinitions(std::string_view text);

// What every script sees: the Luau builtins and an API's declarations.
struct Globals {
    std::set<std::string, std::less<>> builtins;
    std::shared_ptr<const Definitions> definitions;
    bool has(std::string_view name) const;
};

Globals makeGlobals(std::shared_ptr<const Definitions> definitions);

struct TypeError {
    Location location;
    std::string kind; // "SyntaxError", "UnknownProperty", "CountMismatch", "TypeMismatch", "RequireCycle", "TimeLimit"
    std::string text;
};

struct Lint {
    Location location;
    std::string code; // "UnknownGlobal", "LocalShadow", "LocalUnused", "UnreachableCode", "DuplicateLocal"
    std::string text;
    bool error = false;
};

struct CheckResult {
    std::vector<TypeError> errors;
    std::vector<Lint> lints;
    bool strict = false;
};

// The source of a module a `require` of this constant names, or nothing.
struct ResolvedModule {
    std::string name;
    std::string source;
};
using Resolver = std::function<std::optional<ResolvedModule>(std::string_view requiring, std::string_view argument)>;

struct CheckOptions {
    double timeLimitSeconds = 2.0;
    // Asked while checking; true ends the check as the time limit does.
    std::function<bool()> stop;
    std::size_t maxSourceBytes = std::size_t{1} << 20;
    unsigned maxNesting = 150;
    std::size_t maxRequireModules = 64;
};

// "--!strict" on one of the comment lines that open the source.
bool declaresStrict(std::string_view source);

class Checker {
public:
    explicit Checker(Globals globals) : globals_(std::move(globals)) {}
    CheckResult check(std::string_view module, std::string_view source, const Resolver& resolver,
                      const CheckOptions& options = {}) const;
    const Globals& globals() const { return globals_; }

private:
    Globals globals_;
};

} // namespace qor::luau::check

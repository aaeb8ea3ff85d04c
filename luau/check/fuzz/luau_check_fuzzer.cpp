// Fuzzes the checker over any bytes with the server toolbox's declarations
// loaded: no crash, bounded time, every finding inside the text.
#include "luau/check/checker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const qor::luau::check::Checker& checker() {
    static const qor::luau::check::Checker instance = [] {
        std::ifstream in(QOR_SERVER_DEFINITIONS);
        std::stringstream text;
        text << in.rdbuf();
        return qor::luau::check::Checker(qor::luau::check::makeGlobals(qor::luau::check::parseDefinitions(text.str())));
    }();
    return instance;
}

void inside(const qor::luau::Location& l, std::uint32_t lines) {
    if (l.begin.line < 1 || l.begin.line > lines + 1 || l.begin.column < 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    std::uint32_t lines = 1;
    for (char c : source)
        lines += c == '\n';
    const qor::luau::check::Resolver resolver =
        [&](std::string_view, std::string_view arg) -> std::optional<qor::luau::check::ResolvedModule> {
        // Every module is the fuzzed text itself: requires chain and cycle.
        return qor::luau::check::ResolvedModule{std::string(arg), source};
    };
    qor::luau::check::CheckOptions options;
    options.timeLimitSeconds = 1.0;
    const auto result = checker().check("m", source, resolver, options);
    for (const auto& e : result.errors)
        inside(e.location, lines);
    for (const auto& l : result.lints)
        inside(l.location, lines);
    return 0;
}

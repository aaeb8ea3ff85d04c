// The worker takes the newest request, checks each script with the checker
// of its side (built once, shared read-only) and leaves the result for the
// panel's next poll.
#include "mapedit/mod_analysis/mod_analysis.h"

#include "luau/check/checker.h"
#include "mapedit/code_text/code_tokenizer.h"
#include "mapedit/mod_model/reference.h"

#include <chrono>
#include <exception>
#include <set>

namespace qor::mapedit {

namespace {

namespace check = qor::luau::check;

struct ApiChecker {
    std::string declarationError;
    std::optional<check::Checker> checker;
    std::set<std::string, std::less<>> members;

    explicit ApiChecker(int side) {
        // The declared require stays in the reference lists only: the
        // checker's own require resolves the mod's modules.
        std::string text;
        const std::string_view source = declarationText(side);
        std::size_t start = 0;
        while (start < source.size()) {
            std::size_t end = source.find('\n', start);
            if (end == std::string_view::npos)
                end = source.size();
            const std::string_view line = source.substr(start, end - start);
            start = end + 1;
            if (line.substr(0, 24) != "declare function require") {
                text += line;
                text += '\n';
            }
        }
        auto definitions = check::parseDefinitions(text);
        if (!definitions->error.empty())
            declarationError = "the toolbox's declarations didn't load; " + definitions->error;
        checker.emplace(check::makeGlobals(std::move(definitions)));
        for (const ReferenceEntry& e : referenceEntries(side))
            if (e.kind == ReferenceEntry::Member)
                members.insert(e.name);
    }
};

const ApiChecker& apiChecker(int side) {
    static const ApiChecker server(0);
    static const ApiChecker ui(1);
    return side == 1 ? ui : server;
}

std::int32_t at(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

} // namespace

bool isUiScript(std::string_view name) {
    return name.size() >= 3 && name.substr(0, 3) == "ui/";
}

void ModAnalysis::unknownMembers(const std::string& name, std::string_view text, int side,
                                 std::vector<Problem>& problems) {
    const auto& members = apiChecker(side).members;
    const char* api = side == 1 ? "UI API" : "server toolbox";
    std::uint8_t state = 0;
    std::vector<Token> tokens;
    std::size_t start = 0;
    for (std::int32_t number = 1;; ++number) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        tokenizeLineInto(CodeLanguage::Luau, line, state, {}, tokens);
        const auto word = [&](std::size_t i) {
            return line.substr(static_cast<std::size_t>(tokens[i].begin),
                               static_cast<std::size_t>(tokens[i].end - tokens[i].begin));
        };
        const auto isIdentifier = [&](std::size_t i) {
            return tokens[i].cls == static_cast<std::uint8_t>(TokenClass::Plain);
        };
        for (std::size_t i = 0; tokens.size() >= 3 && i + 2 < tokens.size(); ++i) {
            if (!isIdentifier(i) || word(i) != "qor" || word(i + 1) != "." || !isIdentifier(i + 2))
                continue;
            if (i > 0 && word(i - 1) == ".")
                continue;
            const std::string member(word(i + 2));
            if (members.contains(member))
                continue;
            problems.push_back({name, number, tokens[i + 2].begin + 1, true,
                                "qor." + member + " isn't in the " + api + " (the Mod Reference lists what is)"});
        }
        if (last)
            break;
        start = end + 1;
    }
}

std::vector<ModAnalysis::Problem> ModAnalysis::analyse(const std::map<std::string, std::string>& files,
                                                       const std::function<bool()>& stop) {
    std::vector<Problem> problems;
    for (const auto& [name, text] : files) {
        if (name.size() < 5 || name.substr(name.size() - 5) != ".luau")
            continue;
        const int side = isUiScript(name) ? 1 : 0;
        const ApiChecker& api = apiChecker(side);
        if (!api.declarationError.empty())
            problems.push_back({name, 1, 1, true, api.declarationError});
        const check::Resolver resolver =
            [&files, side](std::string_view, std::string_view argument) -> std::optional<check::ResolvedModule> {
            if (side != 0)
                return std::nullopt;
            const std::string module = "server/" + std::string(argument) + ".luau";
            const auto found = files.find(module);
            if (found == files.end())
                return std::nullopt;
            return check::ResolvedModule{module, found->second};
        };
        check::CheckOptions options;
        options.stop = stop;
        try {
            const check::CheckResult r = api.checker->check(name, text, resolver, options);
            for (const check::TypeError& e : r.errors)
                problems.push_back({name, at(e.location.begin.line), at(e.location.begin.column), true, e.text});
            for (int pass = 0; pass < 2; ++pass)
                for (const check::Lint& l : r.lints)
                    if (l.error == (pass == 0))
                        problems.push_back({name, at(l.location.begin.line), at(l.location.begin.column), l.error,
                                            l.code + ": " + l.text});
        } catch (const std::exception& e) {
            problems.push_back({name, 1, 1, true, std::string("the check failed: ") + e.what()});
        }
        if (!(text.size() > 8 && text.find("--!strict") != std::string::npos))
            unknownMembers(name, text, side, problems);
    }
    return problems;
}

std::uint64_t ModAnalysis::request(std::map<std::string, std::string> files) {
    std::lock_guard lock(mutex_);
    ++lastSerial_;
    pending_ = Pending{lastSerial_, std::move(files)};
    if (!worker_.joinable())
        worker_ = std::thread([this] { work(); });
    wake_.notify_one();
    return lastSerial_;
}

std::optional<ModAnalysis::Result> ModAnalysis::take() {
    std::lock_guard lock(mutex_);
    std::optional<Result> out = std::move(result_);
    result_.reset();
    return out;
}

bool ModAnalysis::busy() const {
    std::lock_guard lock(mutex_);
    return busy_ || pending_.has_value();
}

void ModAnalysis::work() {
    for (;;) {
        Pending job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
            if (stop_)
                return;
            job = std::move(*pending_);
            pending_.reset();
            busy_ = true;
        }
        const auto begin = std::chrono::steady_clock::now();
        std::vector<Problem> problems = analyse(job.files, [this] { return stopping_.load(); });
        const double ms = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                  std::chrono::steady_clock::now() - begin)
                                                  .count()) /
                          1e6;
        std::lock_guard lock(mutex_);
        result_ = Result{job.serial, std::move(problems), ms};
        busy_ = false;
    }
}

ModAnalysis::~ModAnalysis() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // A check under way ends at its next poll instead of running to its limit.
    stopping_ = true;
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

} // namespace qor::mapedit

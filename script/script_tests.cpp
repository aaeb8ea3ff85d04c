#include "script/script_tests.h"

#include <exception>
#include <utility>

namespace qor::script {

namespace {

constexpr std::string_view kAssertPrefix = "ASSERT ";

bool hasPendingTimer(const ScriptHost& host, std::uint32_t function) {
    for (const ScriptTimer& t : host.timers)
        if (t.function == function)
            return true;
    return false;
}

} // namespace

std::size_t ScriptTestResults::passed() const {
    std::size_t n = 0;
    for (const ScriptTestResult& t : tests)
        n += t.problems.empty() && !t.stopped ? 1 : 0;
    return n;
}

std::size_t ScriptTestResults::failed() const {
    return tests.size() - passed();
}

void collectScriptReports(ScriptHost& host, std::vector<std::string>& problems, std::vector<std::string>* output) {
    std::vector<ScriptEvent> events = std::move(host.events);
    host.events.clear();
    for (ScriptEvent& e : events) {
        if (e.kind != ScriptEventKind::print && e.kind != ScriptEventKind::printToAll)
            continue;
        if (e.text.size() >= kAssertPrefix.size() && e.text.starts_with(kAssertPrefix))
            problems.push_back(e.text.substr(kAssertPrefix.size()));
        else if (output != nullptr)
            output->push_back(std::move(e.text));
    }
}

ScriptTestResults runScriptTests(const qor::map::MapFile& map, std::string_view mapName,
                                 const ScriptTestWorldFactory& makeWorld, const ScriptTestOptions& options) {
    ScriptTestResults results;
    std::vector<std::string> tests;
    {
        std::unique_ptr<ScriptTestWorld> first;
        try {
            first = makeWorld(map, mapName, options);
        } catch (const std::exception& e) {
            results.mapError = e.what();
            return results;
        }
        ScriptHost* host = first ? first->scriptHost() : nullptr;
        if (host == nullptr)
            return results;
        collectScriptReports(*host, results.mapStartFailures, nullptr);
        const Program& program = *host->vm.program;
        for (std::size_t i = 2; i < program.functions.size(); ++i) {
            const ScriptFunction& f = program.functions[i];
            if (f.name.size() >= 4 && f.name.starts_with("Test") && f.argumentWords == 0)
                tests.push_back(f.name);
        }
    }
    for (const std::string& name : tests) {
        ScriptTestResult result;
        result.name = name;
        std::unique_ptr<ScriptTestWorld> world = makeWorld(map, mapName, options);
        ScriptHost* host = world ? world->scriptHost() : nullptr;
        if (host == nullptr) {
            result.problems.push_back("the map's script didn't start in the test's world");
            results.tests.push_back(std::move(result));
            continue;
        }
        host->events.clear();
        const std::uint32_t failuresBefore = host->failures;
        std::optional<std::size_t> f = host->vm.program->findFunction(name);
        const std::uint32_t function = static_cast<std::uint32_t>(f.value_or(0));
        if (f)
            host->callFunction(function, 0, 0);
        collectScriptReports(*host, result.problems, &result.output);
        std::int32_t waited = 0;
        while (f && hasPendingTimer(*host, function) && waited < options.maxWaitFrames) {
            world->step();
            ++waited;
        }
        collectScriptReports(*host, result.problems, &result.output);
        if (f && hasPendingTimer(*host, function))
            result.problems.push_back("still waiting after " + std::to_string(waited) +
                                      " frames (ScriptTestOptions::maxWaitFrames): stopped there");
        for (std::int32_t i = 0; i < options.settleFrames; ++i)
            world->step();
        collectScriptReports(*host, result.problems, &result.output);
        result.stopped = host->failures != failuresBefore;
        results.tests.push_back(std::move(result));
    }
    return results;
}

} // namespace qor::script

// A reload beside an edit in an edit session over loopback UDP, each member
// the program's own connection with a session client on it, the host on its
// own thread as the program runs it: Editor A asks for a reload of a script
// that takes a while to compile, and Editor B's edit of the script goes out
// at once after it, landing while it compiles. Per run: whether the map's
// program changed (1: the reload's program of the old source was committed
// beside the new source), whether the new source stands, and whether A was
// told the reload was overtaken.
#include "loopback_session.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace qor::bench::loopback;

// A valid script of `lines` statements: it compiles, slowly enough that an
// edit sent after the reload's request lands while it does.
std::string longScript(int lines, int value) {
    std::string s = "int count;\nvoid MapInitialize()\n{\n";
    for (int i = 0; i < lines; ++i)
        s += "    count = count + " + std::to_string(value) + ";\n";
    return s + "}\n";
}

void BM_ReloadBesideAnEdit(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        ++run;
        const std::string n = std::to_string(run);
        LoopbackSession s;
        Member& a = s.add("Editor A", s.dataFolder);
        Member& b = s.add("Editor B", s.dataFolder);
        if (!s.until([&] {
                return a.session->inStep() && b.session->inStep() && a.session->role() == 2 && b.session->role() == 2;
            })) {
            state.SkipWithError("the session did not start");
            return;
        }
        const std::string first = longScript(static_cast<int>(state.range(0)), 1 + run);
        const std::string second = longScript(static_cast<int>(state.range(0)), 100 + run);
        const auto set = a.session->submit(mapedit::Edit{"Script", {mapedit::ScriptSourceOp{first}}});
        if (!set || !s.until([&] {
                return a.committed(mapedit::SessionEventKind::OwnCommitted, *set) &&
                       b.session->shown().scriptSource == first;
            })) {
            state.SkipWithError("the first source was not committed");
            return;
        }
        const qor::map::ScriptObject before = a.session->shown().scriptObject;
        a.events.clear();
        a.session->reloadScript(false);
        s.pump();
        const auto edit = b.session->submit(mapedit::Edit{"Script", {mapedit::ScriptSourceOp{second}}});
        std::optional<std::string> summary;
        s.until(
            [&] {
                for (const auto& e : a.events)
                    if (e.kind == mapedit::SessionEventKind::ScriptDiagnostics &&
                        a.session->scriptDiagnostics().source == 1)
                        summary = a.session->scriptDiagnostics().summary.value_or("");
                return summary && a.session->shown().scriptSource == second &&
                       b.committed(mapedit::SessionEventKind::OwnCommitted, edit.value_or(0));
            },
            60000);
        // What else the host commits comes within a few frames.
        const auto settle = Clock::now();
        s.until([&] { return msSince(settle) > 1000; });
        state.counters["programChanged" + n] = a.session->shown().scriptObject == before ? 0 : 1;
        state.counters["newSource" + n] = a.session->shown().scriptSource == second ? 1 : 0;
        state.counters["toldOvertaken" + n] =
            summary && summary->find("changed while it compiled") != std::string::npos ? 1 : 0;
        if (summary)
            state.SetLabel(*summary);
    }
}
BENCHMARK(BM_ReloadBesideAnEdit)->Arg(3000)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

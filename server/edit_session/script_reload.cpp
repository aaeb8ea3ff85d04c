// The map's script in a session: compiled after the edits that set it, and
// swapped into the running game on an editor's or the host's request, hot
// when the held debug information still describes what runs, else afresh.
// Every compile runs beside the host's thread, one at a time, so they are
// spaced: the reports after edits at most once a spacing (the edits in
// between in one report), each member's reload requests likewise. A reload's
// full report goes to the member who asked; the other editors hear of it in
// brief, so that what one member asks, however often, costs the others
// little of their link.

#include "server/edit_session/director.h"

#include "server/edit_session/log_text.h"

#include "mapedit/script/document_script.h"
#include "mapedit/script/map_compile.h"
#include "script/carry_values.h"
#include "script/name_lists.h"
#include "script/reload_report.h"
#include "server/script/world_reload.h"
#include "server/script/world_script.h"
#include "server/world/world.h"

#include <algorithm>
#include <string>

namespace qor::server {

using mapedit::SessionKind;

namespace {

// The host runs this system's own script runtime: object variables are allowed.
constexpr bool allowObjectVariables = true;

// Whether the world's running map script is the program `info` describes.
bool programMatches(World* world, const script::DebugInfo& info) {
    auto* running = world ? dynamic_cast<WorldScript*>(world->mapScript) : nullptr;
    return running && script::debugInfoMatches(running->program(), info);
}

} // namespace

namespace {

// " (the first N listed)" when a report lists fewer items than there are.
std::string listedNote(std::size_t listed, std::size_t total) {
    return total > listed ? " (the first " + std::to_string(listed) + " listed)" : std::string();
}

// An item's text as a report carries it: whole, or cleaned and cut.
std::string itemText(const std::string& text, std::size_t textBytes) {
    return textBytes == 0 ? text : logText(text, textBytes);
}

// The report of a reload the running game was given.
mapedit::SessionScriptDiag reloadReport(const script::ReloadReport& report, bool hot, std::size_t entries,
                                        std::size_t textBytes) {
    mapedit::SessionScriptDiag d;
    d.source = 1;
    d.success = report.ok;
    for (const auto& line : report.lines) {
        if (d.diagnostics.size() >= entries)
            break;
        d.diagnostics.push_back({static_cast<std::uint32_t>(line.position & 0xFFFFFFFFu),
                                 static_cast<std::uint32_t>(line.position >> 32), line.kind == 1,
                                 itemText(line.text, textBytes)});
    }
    d.summary = std::string(hot ? "Hot reload: " : "Restart scripts: ") + script::reloadSummary(report);
    if (!report.ok && !report.lines.empty())
        d.summary = "Not reloaded: " + itemText(report.lines.front().text, textBytes);
    d.summary += listedNote(d.diagnostics.size(), report.lines.size());
    return d;
}

} // namespace

mapedit::SessionScriptDiag compileReport(const script::CompileResult& result, std::uint8_t reload, std::size_t entries,
                                         std::size_t textBytes) {
    mapedit::SessionScriptDiag d;
    d.source = reload;
    d.success = result.program.has_value();
    std::size_t errors = 0;
    for (const script::Problem& p : result.problems) {
        const bool error = p.severity == script::Severity::Error;
        errors += error ? 1 : 0;
        if (d.diagnostics.size() < entries)
            d.diagnostics.push_back({p.pos.line, p.pos.column, error, itemText(p.message, textBytes)});
    }
    const std::size_t n = result.problems.size();
    if (d.success)
        d.summary = "The script compiles (" + std::to_string(n) + " warnings)";
    else
        d.summary = "The script has " + std::to_string(errors) + (errors == 1 ? " error" : " errors");
    d.summary += listedNote(d.diagnostics.size(), n);
    return d;
}

mapedit::MapScriptInputs EditSessionDirector::scriptInputs(const mapedit::MapDocument& doc) {
    if (!scriptNames_) {
        script::NameSources sources;
        sources.things = &things_;
        sources.strings = config_.strings;
        scriptNames_.emplace();
        script::buildNameLists(*scriptNames_, sources);
    }
    return mapedit::mapScriptInputs(doc, &*scriptNames_);
}

void EditSessionDirector::checkScript() {
    if (!working_.scriptSource)
        return;
    ScriptCompiles::Job job;
    job.kind = ScriptCompiles::Job::Kind::Check;
    job.source = *working_.scriptSource;
    job.inputs = scriptInputs(working_);
    if (!compiles_.start(std::move(job), allowObjectVariables))
        scriptCheckDue_ = true;
}

void EditSessionDirector::checkScriptWhenDue() {
    if (!scriptCheckDue_ || compiles_.busy() || (scriptChecked_ && now_ - lastScriptCheckAt_ < scriptCompileSpacingMs))
        return;
    scriptCheckDue_ = false;
    if (!working_.scriptSource)
        return;
    scriptChecked_ = true;
    lastScriptCheckAt_ = now_;
    checkScript();
}

void EditSessionDirector::serviceScriptCompiles(SessionHost& host) {
    if (std::optional<ScriptCompiles::Done> done = compiles_.take()) {
        if (done->job.kind == ScriptCompiles::Job::Kind::Reload) {
            finishReload(host, *done);
        } else if (working_.scriptSource == done->job.source) {
            // A report on a script since replaced is dropped: the edit that
            // replaced it asked for its own.
            broadcast(host, SessionKind::ScriptDiag, mapedit::encodeSessionScriptDiag(compileReport(done->result, 0)),
                      0, true);
        }
    }
    startNextCompile(host);
}

void EditSessionDirector::startNextCompile(SessionHost& host) {
    while (!compiles_.busy() && !reloadsWaiting_.empty()) {
        const WaitingReload next = reloadsWaiting_.front();
        reloadsWaiting_.pop_front();
        if (!working_.scriptSource) {
            mapedit::SessionScriptDiag d;
            d.source = 1;
            d.summary = "No script source to reload";
            sendTo(host, next.member, SessionKind::ScriptDiag, mapedit::encodeSessionScriptDiag(d));
            continue;
        }
        ScriptCompiles::Job job;
        job.kind = ScriptCompiles::Job::Kind::Reload;
        job.member = next.member;
        job.restart = next.restart;
        job.source = *working_.scriptSource;
        job.inputs = scriptInputs(working_);
        // Whether the base's script is what runs, learnt once: then a
        // reload of an unchanged script may go hot.
        if (!heldDebugInfo_ && !baselineLookedUp_) {
            if (base_.scriptSource) {
                job.baseSource = *base_.scriptSource;
            } else {
                const mapedit::DecompiledScript rebuilt = mapedit::readDocumentScript(base_);
                if (!rebuilt.text.empty())
                    job.baseSource = rebuilt.text;
            }
            if (job.baseSource)
                job.baseInputs = scriptInputs(base_);
        }
        compiles_.start(std::move(job), allowObjectVariables);
    }
    checkScriptWhenDue();
}

void EditSessionDirector::reloadScripts(SessionHost& host, std::uint8_t id, std::uint32_t restart) {
    // One member can't ask faster than once a spacing.
    if (auto last = lastReloadAt_.find(id); last != lastReloadAt_.end() && now_ - last->second < scriptCompileSpacingMs)
        return sendTo(host, id, SessionKind::Text, mapedit::encodeSessionText("Wait a moment before reloading again"));
    lastReloadAt_[id] = now_;

    if (!working_.scriptSource) {
        mapedit::SessionScriptDiag d;
        d.source = 1;
        d.summary = "No script source to reload";
        return sendTo(host, id, SessionKind::ScriptDiag, mapedit::encodeSessionScriptDiag(d));
    }
    // A member's request that still waits takes this one's place.
    const auto waiting = std::find_if(reloadsWaiting_.begin(), reloadsWaiting_.end(),
                                      [id](const WaitingReload& w) { return w.member == id; });
    if (waiting != reloadsWaiting_.end())
        waiting->restart = restart;
    else
        reloadsWaiting_.push_back({id, restart});
    startNextCompile(host);
}

void EditSessionDirector::sendReloadReport(SessionHost& host, std::uint8_t asker,
                                           const mapedit::SessionScriptDiag& full,
                                           const mapedit::SessionScriptDiag& brief) {
    // The asker may have left while it compiled: its number may be another's.
    if (const Member* m = member(asker); m && m->joined)
        sendTo(host, asker, SessionKind::ScriptDiag, mapedit::encodeSessionScriptDiag(full));
    broadcast(host, SessionKind::ScriptDiag, mapedit::encodeSessionScriptDiag(brief), 256 + asker, true);
}

// The rest of a reload, on the host's thread, with the script compiled as
// it stood when the member asked.
void EditSessionDirector::finishReload(SessionHost& host, const ScriptCompiles::Done& done) {
    const std::uint8_t id = done.job.member;
    const script::CompileResult& result = done.result;
    if (working_.scriptSource != done.job.source) {
        // An edit of the script came in while it compiled: the program is of
        // a source the map no longer holds, and is neither stored nor run
        // (a play-test or a publish would take it for the script's).
        if (const Member* m = member(id); m && m->joined) {
            mapedit::SessionScriptDiag d;
            d.source = 1;
            d.summary = std::string("Not reloaded: ") + reloadOvertaken;
            sendTo(host, id, SessionKind::ScriptDiag, mapedit::encodeSessionScriptDiag(d));
        }
        return;
    }
    if (!result.program) {
        mapedit::SessionScriptDiag full = compileReport(result, 1);
        mapedit::SessionScriptDiag brief = compileReport(result, 1, briefDiagnostics, briefTextBytes);
        full.summary = "Not reloaded: " + full.summary;
        brief.summary = "Not reloaded: " + brief.summary;
        return sendReloadReport(host, id, full, brief);
    }
    mapedit::Edit stored = mapedit::compiledScriptEdit(working_, *result.program);
    if (!stored.empty()) {
        try {
            commit(host, stored, 0, 0);
        } catch (const std::exception& e) {
            // A compiled script past the map's bounds: nothing changed.
            mapedit::SessionScriptDiag full = compileReport(result, 1);
            mapedit::SessionScriptDiag brief = compileReport(result, 1, briefDiagnostics, briefTextBytes);
            full.success = brief.success = false;
            full.summary = std::string("Not reloaded: ") + e.what();
            brief.summary = "Not reloaded: " + logText(e.what(), briefTextBytes);
            return sendReloadReport(host, id, full, brief);
        }
    }
    if (!heldDebugInfo_ && !baselineLookedUp_) {
        baselineLookedUp_ = true;
        if (done.base && done.base->program && programMatches(host.world(), done.base->debugInfo))
            heldDebugInfo_ = done.base->debugInfo;
    }

    World* world = host.world();
    const bool hot = done.job.restart == 0 && heldDebugInfo_ && programMatches(world, *heldDebugInfo_);
    script::ReloadReport report;
    if (!world)
        report.add(1, "no map script is running", 0);
    else if (hot)
        report = hotReloadScripts(*world, *result.program, *heldDebugInfo_, result.debugInfo);
    else
        report = restartScripts(*world, *result.program);
    if (report.ok)
        heldDebugInfo_ = result.debugInfo;

    sendReloadReport(host, id, reloadReport(report, hot, reportedDiagnostics, 0),
                     reloadReport(report, hot, briefDiagnostics, briefTextBytes));

    const auto m = members_.find(id);
    // A name is whatever its peer chose: cleaned and cut as every name the
    // session log and the members are given.
    const std::string who = m == members_.end() ? std::string("The host") : logText(m->second.name, logNameBytes);
    announce(host, who + (report.ok ? " reloaded the script for everyone" : " tried to reload the script"));
}

} // namespace qor::server

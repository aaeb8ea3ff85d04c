// The script between its three forms: the source in the document and the
// sidecar, the compiled script in the map, and the .qs and .obj files
// beside it. The background check, the compile edit, the decompile of a
// compiled-only map, the save's sidecar fields, the exports and the watch.

#include "qorsdl/src/editor/script_panel/script_panel.h"

#include "mapedit/check/script_needs.h"
#include "mapedit/script/document_script.h"
#include "mapedit/script/map_compile.h"
#include "mapedit/script/script_sidecar.h"
#include "qor/core/files.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "script/object_file.h"
#include "script/problems.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <new>

namespace qorsdl {
namespace {

std::size_t errorCount(const qor::script::CompileResult& result) {
    return static_cast<std::size_t>(std::count_if(result.problems.begin(), result.problems.end(), [](const auto& p) {
        return p.severity == qor::script::Severity::Error;
    }));
}

} // namespace

void ScriptPanel::runCheck(bool background) {
    const qor::mapedit::MapDocument& doc = editor.document;
    if (!typingPending && !doc.scriptSource && !doc.scriptObject.bytes.empty()) {
        // Only the compiled script is known until the Script tab decompiles
        // it: the handlers are judged by the functions it defines, not by an
        // empty source.
        lastCheck = qor::mapedit::checkCompiledScript(doc);
        ++checkGeneration;
        hasLastCheck = true;
        checkedSetting = editor.settings.allowQorCoreFeatures;
        checked = false;
        source.setDiagnostics({});
        return;
    }
    std::string text = typingPending ? source.text() : editor.document.scriptSource.value_or(std::string{});
    const bool setting = editor.settings.allowQorCoreFeatures;
    if (checked && setting == checkedSetting && text == checkedText)
        return;
    if (background && text.size() >= backgroundCheckBytes) {
        if (backgroundCheck)
            return;
        // The document's part is taken here; the compile reads only that.
        auto inputs = std::make_shared<qor::mapedit::MapScriptInputs>(
            qor::mapedit::mapScriptInputs(editor.document, &gameValueSets()));
        auto shared = std::make_shared<const std::string>(text);
        backgroundCheck = BackgroundCheck{
            std::async(std::launch::async,
                       [inputs, shared, setting] { return qor::mapedit::compileMapScript(*inputs, *shared, setting); }),
            std::move(text), setting};
        return;
    }
    backgroundCheck.reset();
    qor::script::CompileResult result =
        qor::mapedit::compileMapScript(editor.document, text, setting, &gameValueSets());
    takeCheck(std::move(result), std::move(text), setting);
}

bool ScriptPanel::takeBackgroundCheck() {
    if (!backgroundCheck || backgroundCheck->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    BackgroundCheck done = std::move(*backgroundCheck);
    backgroundCheck.reset();
    qor::script::CompileResult result;
    try {
        result = done.result.get();
    } catch (const std::exception& e) {
        qor::script::addError(result.problems, qor::script::SourcePos{0, 0},
                              std::string("the script's check failed: ") + e.what());
    }
    takeCheck(std::move(result), std::move(done.text), done.setting);
    // The text may have changed meanwhile: the next frame checks it again.
    nextCheck = std::max<std::uint64_t>(editor.now(), 1);
    return true;
}

void ScriptPanel::takeCheck(qor::script::CompileResult result, std::string text, bool setting) {
    checkedSetting = setting;
    checked = true;
    lastCheck = std::move(result);
    ++checkGeneration;
    checkedText = std::move(text);
    hasLastCheck = true;
    if (lastCheck.program)
        navigation = lastCheck.debugInfo;
    std::vector<editor::Diagnostic> marks;
    for (const auto& p : lastCheck.problems)
        if (p.pos.line != 0)
            marks.push_back({static_cast<std::int32_t>(p.pos.line), static_cast<std::int32_t>(p.pos.column),
                             p.severity == qor::script::Severity::Error, p.message});
    source.setDiagnostics(std::move(marks));
}

bool ScriptPanel::compile() {
    if (!editor.document.scriptSource) {
        editor.setStatus("No script source to compile");
        return false;
    }
    if (readOnlyReason()) {
        editor.setStatus(
            "Not compiled: the script uses object variables (QoR Core-only), which Editor Settings doesn't allow");
        return false;
    }
    checked = false;
    runCheck();
    if (lastCheck.program) {
        const qor::mapedit::Edit edit = qor::mapedit::compiledScriptEdit(editor.document, *lastCheck.program);
        // An unchanged program needs no edit; a refused one leaves the map's
        // old program, which nothing may then run as if it were the new.
        return edit.empty() || editor.apply(edit);
    }
    const std::size_t errors = errorCount(lastCheck);
    editor.setStatus("The script has " + std::to_string(errors) + (errors == 1 ? " error" : " errors") +
                     ": not compiled (see Problems)");
    editor.showProblems = true;
    return false;
}

void ScriptPanel::compileCommand() {
    commitEdit();
    if (!compile())
        return;
    const std::size_t warnings = lastCheck.problems.size();
    editor.setStatus("Script compiled" +
                     (warnings >= 1 ? " (" + std::to_string(warnings) + (warnings == 1 ? " warning)" : " warnings)")
                                    : std::string()));
}

void ScriptPanel::decompileOnOpen() {
    qor::mapedit::MapDocument& doc = editor.document;
    if (doc.scriptSource || decompileAttempted)
        return;
    decompileAttempted = true;
    if (doc.scriptObject.bytes.empty())
        return;
    qor::mapedit::DecompiledScript d = qor::mapedit::readDocumentScript(doc, navigation ? &*navigation : nullptr);
    decompileNotes = std::move(d.notes);
    if (d.text.empty())
        return;
    if (!d.exact)
        decompileNotes.insert(decompileNotes.begin(),
                              "the decompiled source doesn't compile back to the map's exact bytes");
    if (editor.inSession()) {
        // Every member's document is the host's: the text goes there as an
        // edit, and the code editor follows once it is in.
        editor.apply({"Decompile script", {qor::mapedit::ScriptSourceOp{d.text}}});
        nextCheck = std::max<std::uint64_t>(editor.now(), 1);
    } else {
        setDocumentSource(d.text);
    }
    editor.setStatus(std::string("Decompiled the map's script") +
                     (d.exact ? " (it compiles back to the same bytes)" : ""));
}

void ScriptPanel::decompileIntoEdit() {
    qor::mapedit::DecompiledScript d =
        qor::mapedit::readDocumentScript(editor.document, navigation ? &*navigation : nullptr);
    if (d.text.empty()) {
        editor.setStatus("The map has no compiled script to decompile");
        return;
    }
    commitEdit();
    editor.apply({"Decompile script", {qor::mapedit::ScriptSourceOp{d.text}}});
    decompileNotes = std::move(d.notes);
}

void ScriptPanel::storeInSidecar() {
    commitEdit();
    decompileOnOpen();
    const qor::mapedit::MapDocument& doc = editor.document;
    std::optional<qor::script::DebugInfo> debug;
    saveKeptOldScript = false;
    if (!doc.scriptSource) {
        debug = navigation;
    } else {
        const bool gated = readOnlyReason().has_value();
        if (compile()) {
            debug = lastCheck.debugInfo;
        } else {
            debug = navigation;
            if (!gated && !lastCheck.program) {
                // The save goes on with the map's old program beside the new
                // source; the author hears of it once the save is done.
                saveKeptOldScript = true;
                editor.afterSave = [this, then = std::move(editor.afterSave)] {
                    if (std::exchange(saveKeptOldScript, false))
                        editor.setStatus(
                            "Saved with the map's previous compiled script: the source has errors (see "
                            "Problems)");
                    if (then)
                        then();
                };
            }
        }
    }
    const auto& text = editor.document.scriptSource;
    qor::mapedit::writeScriptToSidecar(editor.sidecar, text ? std::optional<std::string_view>(*text) : std::nullopt,
                                       debug ? &*debug : nullptr);
    qor::mapedit::noteScriptNeeds(editor.sidecar, editor.document);
}

bool ScriptPanel::writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    try {
        qor::writeFile(path, bytes.data(), bytes.size());
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        SDL_Log("map editor: %s", e.what());
        return false;
    }
}

void ScriptPanel::exportSource() {
    commitEdit();
    decompileOnOpen();
    const std::filesystem::path path = sourceFilePath();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const bool written = writeBytes(path, editor.document.scriptSource.value_or(std::string{}));
    editor.setStatus((written ? "Exported " : "Can't write ") + path.string());
}

void ScriptPanel::exportObject() {
    commitEdit();
    decompileOnOpen();
    const std::vector<std::uint8_t>* bytes = &editor.document.scriptObject.bytes;
    std::vector<std::uint8_t> compiled;
    if (editor.document.scriptSource) {
        checked = false;
        runCheck();
        if (!lastCheck.program) {
            editor.setStatus("The script has errors: not exported");
            return;
        }
        compiled = qor::script::writeProgram(*lastCheck.program);
        bytes = &compiled;
    }
    const std::filesystem::path path = objectFilePath();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const bool written = writeBytes(path, std::string(bytes->begin(), bytes->end()));
    editor.setStatus((written ? "Exported " : "Can't write ") + path.string());
}

void ScriptPanel::rememberWatchedFile() {
    std::error_code ec;
    watchedTime = std::filesystem::last_write_time(watchedPath, ec);
    if (ec)
        watchedTime = {};
    watchedSize = std::filesystem::file_size(watchedPath, ec);
    if (ec)
        watchedSize = 0;
}

void ScriptPanel::setWatch(bool on) {
    watchOn = on;
    if (!on)
        return;
    watchedPath = sourceFilePath();
    std::error_code ec;
    if (!std::filesystem::exists(watchedPath, ec)) {
        decompileOnOpen();
        std::filesystem::create_directories(watchedPath.parent_path(), ec);
        writeBytes(watchedPath, editor.document.scriptSource.value_or(std::string{}));
    }
    rememberWatchedFile();
    outsideChange = 0;
    editor.setStatus("Watching " + watchedPath.string());
}

} // namespace qorsdl

// What the panel answers of the editor's automation steps, the key chords
// it takes while the source has the keyboard, the poll of the watched .qs
// file and the import of a compiled .obj.

#include "qorsdl/src/editor/script_panel/script_panel.h"

#include "mapedit/script/document_script.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qor/script/builtin_table.h"
#include "qorsdl/src/editor/core/key_chord_command.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/script_panel/builtin_list.h"
#include "script/object_file.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <new>

namespace qorsdl {
namespace {

// A base-10 number from the start of the text, with an optional sign;
// no digits read as 0, and a long run of digits stays at the int32 limits.
std::int32_t leadingNumber(std::string_view text) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+'))
        ++i;
    std::int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min<std::int64_t>(n * 10 + (text[i] - '0'), std::int64_t{1} << 32);
    n = negative ? -n : n;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool afterPrefix(const std::string& step, std::string_view prefix, std::string& rest) {
    if (!step.starts_with(prefix))
        return false;
    rest = step.substr(prefix.size());
    return true;
}

// The step's "\n" a line break and "\c" a semicolon, which the step list
// can't hold; any other backslash stays.
std::string typedText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'c')) {
            out += text[i + 1] == 'n' ? '\n' : ';';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void copyCut(std::string_view text, char* buffer, std::size_t size) {
    const std::string cut = editor::cutAtCharacter(text, size - 1);
    std::fill(buffer, buffer + size, '\0');
    std::copy(cut.begin(), cut.end(), buffer);
}

} // namespace

bool ScriptPanel::runStep(const std::string& step) {
    std::string rest;
    const auto builtinNamed = [](const std::string& name) -> std::optional<std::int32_t> {
        const auto n = qor::script::builtinIndex(name);
        if (!n || *n > 210)
            return std::nullopt;
        return static_cast<std::int32_t>(*n);
    };
    if (afterPrefix(step, "script-goto:", rest)) {
        const std::int32_t line = leadingNumber(rest);
        const std::size_t comma = rest.find(',');
        const std::int32_t column = comma == std::string::npos ? 1 : leadingNumber(rest.substr(comma + 1));
        revealSource(std::max(line, 1), std::max(column, 1));
        return true;
    }
    if (step == "script-hover-caret") {
        const ImVec2 caret = source.caretScreenPos();
        const ImVec2 origin = ImGui::GetCurrentContext() ? ImGui::GetMainViewport()->Pos : ImVec2(0, 0);
        const float x = caret.x + 3 - origin.x;
        // The code editor gives the bottom of the caret's line: half a line
        // up is the middle of the caret's word.
        const float y = caret.y - source.lineHeight() * 0.5f - origin.y;
        editor.automationMouse = {x, y};
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.timestamp = SDL_GetTicksNS();
        e.motion.windowID = editor.context.window ? SDL_GetWindowID(editor.context.window) : 0;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        return true;
    }
    if (afterPrefix(step, "builtin-values:", rest)) {
        if (const auto n = builtinNamed(rest)) {
            showBuiltinInfo(*n, false);
            scrollToValues = 3;
        }
        return true;
    }
    if (afterPrefix(step, "script-type:", rest)) {
        decompileOnOpen();
        source.insert(typedText(rest));
        noteTyping();
        return true;
    }
    if (afterPrefix(step, "focus:", rest)) {
        frontWindow = rest;
        return true;
    }
    if (step == "script-qorcore:on" || step == "script-qorcore:off") {
        editor.settings.allowQorCoreFeatures = step.ends_with("on");
        return true;
    }
    if (step == "play-here") {
        editor.registry.run("play.here");
        return true;
    }
    if (afterPrefix(step, "play-here:", rest)) {
        float x = 0, y = 0;
        if (std::sscanf(rest.c_str(), "%f,%f", &x, &y) == 2)
            playHere({x, y});
        return true;
    }
    if (afterPrefix(step, "play-mode:", rest)) {
        chosenMode = 0;
        const std::string wanted = qor::lowerAscii(rest);
        for (const auto& mode : playModes())
            if (qor::lowerAscii(mode.name) == wanted)
                chosenMode = mode.value;
        return true;
    }
    if (afterPrefix(step, "play-class:", rest)) {
        const std::int32_t n = leadingNumber(rest);
        chosenClass = n < 0 ? -1 : std::min(n, 2);
        return true;
    }
    if (afterPrefix(step, "builtin-info:", rest)) {
        if (const auto n = builtinNamed(rest))
            showBuiltinInfo(*n, false);
        else
            editor.setStatus("No builtin " + rest);
        return true;
    }
    if (afterPrefix(step, "builtin-menu:", rest)) {
        if (const auto n = builtinNamed(rest)) {
            referenceShown = true;
            menuBuiltin = *n;
            menuRequested = true;
        } else {
            editor.setStatus("No builtin " + rest);
        }
        return true;
    }
    if (afterPrefix(step, "builtin-priority:", rest)) {
        const std::size_t comma = rest.rfind(',');
        if (comma != std::string::npos)
            if (const auto n = builtinNamed(rest.substr(0, comma)))
                setBuiltinPriority(*n, std::clamp(leadingNumber(rest.substr(comma + 1)), 0, 3));
        return true;
    }
    if (afterPrefix(step, "builtin-sort:", rest)) {
        editor.settings.builtinSort = std::clamp(leadingNumber(rest), 0, 4);
        return true;
    }
    if (step == "builtin-favourites:on" || step == "builtin-favourites:off") {
        editor.settings.builtinFavouritesOnly = step.ends_with("on");
        return true;
    }
    if (afterPrefix(step, "builtin-search:", rest)) {
        copyCut(rest, referenceSearch.data(), referenceSearch.size());
        return true;
    }
    if (step == "script-complete") {
        panelShown = true;
        source.requestFocus();
        openCompletion(true);
        return true;
    }
    if (afterPrefix(step, "script-complete-down:", rest)) {
        for (std::int32_t i = 0, n = std::max(leadingNumber(rest), 0); i < n && completion.active; ++i)
            completionKey(ImGuiKey_DownArrow);
        return true;
    }
    if (afterPrefix(step, "values-search:", rest)) {
        copyCut(rest, valuesSearch.data(), valuesSearch.size());
        valuesBuiltin = infoBuiltin;
        return true;
    }
    if (afterPrefix(step, "script-find:", rest)) {
        panelShown = true;
        findOpen = true;
        setFindText(rest);
        findInSource(true, false);
        return true;
    }
    return false;
}

bool ScriptPanel::editorKey(int chord) {
    const bool ctrl = (chord & ImGuiMod_Ctrl) != 0;
    const bool shift = (chord & ImGuiMod_Shift) != 0;
    const bool alt = (chord & ImGuiMod_Alt) != 0;
    const auto key = static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_);
    if (ctrl && !alt) {
        switch (key) {
            case ImGuiKey_LeftArrow:
            case ImGuiKey_RightArrow:
            case ImGuiKey_UpArrow:
            case ImGuiKey_DownArrow:
            case ImGuiKey_PageUp:
            case ImGuiKey_PageDown:
            case ImGuiKey_Home:
            case ImGuiKey_End:
            case ImGuiKey_Insert:
            case ImGuiKey_Delete:
            case ImGuiKey_Backspace:
            case ImGuiKey_A:
            case ImGuiKey_C:
            case ImGuiKey_V:
            case ImGuiKey_X:
            case ImGuiKey_Slash:
                // The code editor's own word moves, selection, clipboard and
                // comment toggle.
                return false;
            case ImGuiKey_Y:
                commitEdit();
                editor.redo();
                return true;
            case ImGuiKey_Z:
                commitEdit();
                if (shift)
                    editor.redo();
                else
                    editor.undo();
                return true;
            case ImGuiKey_G:
                goToLineRequested = true;
                return true;
            case ImGuiKey_F: {
                findOpen = true;
                findFocus = true;
                const std::string selected = source.selectedText();
                if (!selected.empty() && selected.find('\n') == std::string::npos)
                    setFindText(selected);
                return true;
            }
            default:
                break;
        }
        if (key == ImGuiKey_S && !shift) {
            saveScript();
            return true;
        }
        if (key == ImGuiKey_Space && !shift) {
            openCompletion(true);
            return true;
        }
    } else if (!ctrl && !alt) {
        if (key == ImGuiKey_F3) {
            findInSource(!shift, false);
            return true;
        }
        if (key == ImGuiKey_F12 && !shift)
            return false;
    }
    const qor::mapedit::Command* command = editor::commandOfKeyChord(editor.registry, chord);
    if (!command)
        return false;
    const std::string& menu = command->menu;
    if (menu != "File" && menu != "Window" && menu != "Help" && menu != "Script" && menu != "Play" &&
        command->id != "view.palette")
        return false;
    const std::string id = command->id;
    editor.registry.run(id);
    return true;
}

void ScriptPanel::saveScript() {
    commitEdit();
    // A map without a script still saves: there is nothing to compile.
    if (editor.document.scriptSource) {
        if (!compile())
            return;
        if (playTestRunning())
            reload(Reload::Hot);
    }
    editor.save();
}

void ScriptPanel::pollWatchedFile() {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(watchedPath, ec);
    if (ec)
        return;
    std::uintmax_t size = std::filesystem::file_size(watchedPath, ec);
    if (ec)
        size = static_cast<std::uintmax_t>(-1);
    if (time == watchedTime && size == watchedSize) {
        outsideChange = 0;
        return;
    }
    const std::uint64_t now = editor.now();
    if (outsideChange == 0) {
        // The file may still be being written: it is read once it rests.
        outsideChange = std::max<std::uint64_t>(now, 1);
        return;
    }
    if (now - outsideChange < 200)
        return;
    watchedTime = time;
    watchedSize = size;
    outsideChange = 0;
    std::string text;
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(watchedPath, qor::kMaxGameFileBytes);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return;
    }
    if (editor.document.scriptSource == text)
        return;
    typingPending = false;
    editor.apply({"Script changed on disk", {qor::mapedit::ScriptSourceOp{text}}});
    syncFromDocument();
    if (playTestRunning()) {
        reload(Reload::Hot);
    } else {
        checked = false;
        runCheck();
    }
}

void ScriptPanel::importObject(const std::string& path) {
    lastImported = path;
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(path, qor::kMaxGameFileBytes);
        const qor::script::Program program = qor::script::readProgram(bytes.data(), bytes.size());
        commitEdit();
        qor::mapedit::MapDocument copy = editor.document;
        copy.scriptObject.bytes = bytes;
        copy.scriptSource.reset();
        qor::mapedit::DecompiledScript d = qor::mapedit::readDocumentScript(copy, nullptr);
        decompileNotes = std::move(d.notes);
        const qor::map::ScriptObject object{editor.document.scriptObject.version, bytes};
        editor.apply(
            {"Import script", {qor::mapedit::ScriptObjectOp{object}, qor::mapedit::ScriptSourceOp{std::move(d.text)}}});
        editor.setStatus("Imported " + path + " (" + std::to_string(program.functions.size()) + " functions)");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        editor.problemText = "Can't import " + path + ":\n" + e.what();
    }
}

} // namespace qorsdl

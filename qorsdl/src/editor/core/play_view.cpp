// The play view: play commands, the toolbar's play controls, the game's
// picture in the Map panel, the keyboard and mouse hand-over; and the
// editor's per-user folder.

#include "qorsdl/src/editor/core/play_view.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace qorsdl {
namespace {

ImU32 packed(std::uint32_t rgb, int alpha = 255) {
    return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, alpha);
}

ImVec4 colourOf(std::uint32_t rgb) {
    return ImGui::ColorConvertU32ToFloat4(packed(rgb));
}

bool isModifier(SDL_Keycode key) {
    return key == SDLK_LCTRL || key == SDLK_RCTRL || key == SDLK_LSHIFT || key == SDLK_RSHIFT || key == SDLK_LALT ||
           key == SDLK_RALT || key == SDLK_LGUI || key == SDLK_RGUI;
}

} // namespace

PlayView::PlayView(MapEditor& e) : editor(e) {}

bool PlayView::running() const {
    return editor.context.playTestRunning && editor.context.playTestRunning();
}

editor::PlayTestStatus PlayView::status() const {
    if (!running() || !editor.context.playTestStatus)
        return {};
    return editor.context.playTestStatus();
}

void PlayView::registerCommands(MapEditor& e) {
    auto add = [&e](const char* id, const char* label, const char* shortcut, const char* hint,
                    std::function<void()> action, std::function<bool()> enabled, std::function<bool()> checked) {
        e.registry.add(id, label, "Play", shortcut, hint, std::move(action), std::move(enabled), std::move(checked));
    };
    add(
        "play.pause", "Pause Play-Test", "Pause", "Stop the play-test's world where it is, or let it go on.",
        [this] {
            if (editor.context.setPlayTestPaused)
                editor.context.setPlayTestPaused(!status().paused);
        },
        [this] { return running() && !status().inSession && editor.context.setPlayTestPaused != nullptr; },
        [this] { return running() && status().paused; });
    add(
        "play.release", "Release Mouse", "Shift+F1",
        "Give the keyboard and mouse back to the editor; the game goes on (click it to play again). Full window: back "
        "to the editor.",
        [this] {
            if (editor.context.setGameHasInput)
                editor.context.setGameHasInput(false);
        },
        [this] { return running() && status().gameHasInput && editor.context.setGameHasInput != nullptr; }, {});
    add(
        "play.fullWindow", "Play-Tests Fill the Window", "",
        "A setting: play-tests (Play-Test, F5) run over the whole window (F2 in the game comes back), instead of in "
        "the Map "
        "panel with the editor round it.",
        [this] {
            editor.settings.playFullWindow = !editor.settings.playFullWindow;
            editor.saveSettings();
        },
        {}, [this] { return editor.settings.playFullWindow; });
}

bool PlayView::gameInMapPanel() const {
    return running() && !status().behindEditor;
}

std::string PlayView::shortcutSuffix(const std::string& id) const {
    const qor::mapedit::Chord chord = editor.registry.shortcut(id);
    if (chord.empty())
        return {};
    return "  (" + qor::mapedit::formatChord(chord) + ")";
}

std::vector<PlayView::Button> PlayView::toolbarButtons() const {
    std::vector<Button> out;
    if (!editor.context.startPlayTest)
        return out;
    const auto& reg = editor.registry;
    if (!running()) {
        if (editor.inSession()) {
            out.push_back({"##privatetest", "Private Test", Button::Play, green, reg.enabled("play.start"),
                           "Test the working copy in a game of your own, in its own window: its real mode, nobody "
                           "else in it, the session undisturbed" +
                               shortcutSuffix("play.start"),
                           "play.start"});
        } else {
            out.push_back({"##play", "Play", Button::Play, green, reg.enabled("play.start"),
                           std::string("Play-test the map ") +
                               (editor.settings.playFullWindow ? "over the whole window (F2 in the game comes back)"
                                                               : "in the Map panel") +
                               shortcutSuffix("play.start") +
                               "\nIts game mode, players dying and whether it fills the window are in the Play menu.",
                           "play.start"});
        }
        return out;
    }
    const editor::PlayTestStatus s = status();
    if (s.inSession) {
        out.push_back({"##edit", "Edit (F2)", Button::Square, amber, editor.context.endPlayTest != nullptr,
                       "Back to editing: your character stands aside as an observer till you play again.", ""});
        return out;
    }
    if (s.behindEditor)
        out.push_back({"##back", "Back to Game", Button::Play, green, true,
                       "Back into the play-test's game" + shortcutSuffix("play.start"), "play.start"});
    const bool pauseEnabled = reg.enabled("play.pause");
    if (s.paused)
        out.push_back({"##pause", "Resume", Button::Play, green, pauseEnabled,
                       "Let the play-test's world go on" + shortcutSuffix("play.pause"), "play.pause"});
    else
        out.push_back({"##pause", "Pause", Button::Pause, amber, pauseEnabled,
                       "Stop the play-test's world where it is" + shortcutSuffix("play.pause"), "play.pause"});
    out.push_back(
        {"##stop", "Stop", Button::Square, red, true, "End the play-test" + shortcutSuffix("play.stop"), "play.stop"});
    out.push_back({"Reload", "Reload", Button::None, 0, true,
                   "Hot-reload the script into the play-test" + shortcutSuffix("script.reload"), "script.reload"});
    return out;
}

PlayView::Caption PlayView::toolbarCaption() const {
    if (!editor.context.startPlayTest || !running())
        return {};
    const editor::PlayTestStatus s = status();
    const std::string release = qor::mapedit::formatChord(editor.registry.shortcut("play.release"));
    const std::string inputNote = !s.gameHasInput ? "(click the game to play)" : "(" + release + " frees the mouse)";
    if (s.inSession)
        return {"Playing in the session", green, inputNote};
    return {s.paused ? "Paused" : "Playing", s.paused ? amber : green,
            s.behindEditor ? "(full window, behind the editor)" : inputNote};
}

bool PlayView::iconButton(const char* id, Button::Icon icon, const char* label, std::uint32_t colour, bool enabled) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float f = ImGui::GetFrameHeight();
    const float d = std::floor(0.46f * f);
    const bool hasLabel = label && *label;
    const float labelWidth = hasLabel ? ImGui::CalcTextSize(label).x + style.ItemInnerSpacing.x : 0.0f;
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button(id, ImVec2(2 * style.FramePadding.x + d + labelWidth, f));
    ImGui::EndDisabled();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 o(corner.x + style.FramePadding.x, corner.y + (f - d) / 2);
    const ImU32 ink = enabled ? packed(colour) : ImGui::GetColorU32(ImGuiCol_TextDisabled);
    switch (icon) {
        case Button::Play:
            draw->AddTriangleFilled(o, ImVec2(o.x, o.y + d), ImVec2(o.x + d, o.y + d / 2), ink);
            break;
        case Button::Pause: {
            const float a = std::max(std::floor(0.34f * d), 2.0f);
            draw->AddRectFilled(o, ImVec2(o.x + a, o.y + d), ink);
            draw->AddRectFilled(ImVec2(o.x + d - a, o.y), ImVec2(o.x + d, o.y + d), ink);
            break;
        }
        case Button::Square:
            draw->AddRectFilled(o, ImVec2(o.x + d, o.y + d), ink, 1.0f);
            break;
        case Button::None:
            break;
    }
    if (hasLabel)
        draw->AddText(ImVec2(o.x + d + style.ItemInnerSpacing.x, corner.y + style.FramePadding.y),
                      ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled), label);
    return pressed;
}

void PlayView::toolbar() {
    const std::vector<Button> buttons = toolbarButtons();
    for (const Button& b : buttons) {
        ImGui::SameLine();
        bool pressed;
        if (b.icon == Button::None) {
            ImGui::BeginDisabled(!b.enabled);
            pressed = ImGui::Button(b.label.c_str());
            ImGui::EndDisabled();
        } else {
            pressed = iconButton(b.id.c_str(), b.icon, b.label.c_str(), b.colour, b.enabled);
        }
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled | ImGuiHoveredFlags_DelayNormal))
            ImGui::SetTooltip("%s", b.tooltip.c_str());
        if (!pressed)
            continue;
        if (!b.command.empty())
            editor.registry.run(b.command);
        else if (editor.context.endPlayTest)
            editor.context.endPlayTest();
    }
    const Caption caption = toolbarCaption();
    if (caption.status.empty())
        return;
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(editor::themeColor(colourOf(caption.colour)), "%s", caption.status.c_str());
    ImGui::SameLine(0, 4);
    ImGui::TextDisabled("%s", caption.note.c_str());
}

void PlayView::menu() {
    auto item = [this](const char* id) {
        const qor::mapedit::Command* c = editor.registry.find(id);
        if (!c)
            return;
        const std::string keys = qor::mapedit::formatChord(editor.registry.shortcut(id));
        const bool checked = c->checkedTest && c->checkedTest();
        if (ImGui::MenuItem(c->label.c_str(), keys.empty() ? nullptr : keys.c_str(), checked,
                            editor.registry.enabled(id)))
            editor.registry.run(id);
        if (!c->hint.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", c->hint.c_str());
    };
    ImGui::Separator();
    item("play.pause");
    item("play.release");
    ImGui::Separator();
    item("play.fullWindow");
}

std::string PlayView::gameHint(std::uint64_t ticks) const {
    const editor::PlayTestStatus s = status();
    if (!running())
        return {};
    const bool fresh = ticks - inputSince <= 5999;
    const std::string release = qor::mapedit::formatChord(editor.registry.shortcut("play.release"));
    const std::string stopKey = qor::mapedit::formatChord(editor.registry.shortcut("play.stop"));
    const std::string stops = stopKey.empty() ? "" : ",  " + stopKey + " stops";
    if (s.inSession) {
        if (!s.gameHasInput)
            return "Click the game to play,  F2 edits";
        return fresh ? "F2 edits,  " + (release.empty() ? std::string("Shift+F1") : release) + " frees the mouse" : "";
    }
    if (!s.gameHasInput)
        return "Click the game to play" + stops;
    return fresh ? (release.empty() ? std::string("F2") : release) + " frees the mouse" + stops : "";
}

void PlayView::drawGame(std::array<float, 2> panelPos, std::array<float, 2> panelSize) {
    const editor::PlayTestStatus s = status();
    const float scale = editor.imgui ? editor.imgui->displayScale() * editor.imgui->uiScale() : 1.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 p(panelPos[0], panelPos[1]);
    const ImVec2 z(panelSize[0], panelSize[1]);
    draw->AddRectFilled(p, ImVec2(p.x + z.x, p.y + z.y), IM_COL32(0, 0, 0, 255));
    ImGui::SetCursorScreenPos(p);
    ImGui::InvisibleButton(
        "##game", ImVec2(std::max(z.x, 1.0f), std::max(z.y, 1.0f)),
        ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_MouseButtonMiddle);
    if (ImGui::IsItemActivated() && !s.gameHasInput && editor.context.setGameHasInput)
        editor.context.setGameHasInput(true);
    const ImVec2 corner = ImGui::GetMainViewport()->Pos;
    ImVec2 a(corner.x + s.gamePos[0], corner.y + s.gamePos[1]);
    ImVec2 b(a.x + s.gameSize[0], a.y + s.gameSize[1]);
    if (s.gameSize[0] < 1 || s.gameSize[1] < 1) {
        a = p;
        b = ImVec2(p.x + z.x, p.y + z.y);
    }
    if (s.gameTexture)
        draw->AddImage(ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(s.gameTexture))), a, b);
    if (s.gameHasInput)
        draw->AddRect(ImVec2(a.x - 1, a.y - 1), ImVec2(b.x + 1, b.y + 1), IM_COL32(214, 168, 64, 255), 0, 0, 2 * scale);
    else
        draw->AddRect(ImVec2(a.x - 1, a.y - 1), ImVec2(b.x + 1, b.y + 1), IM_COL32(90, 84, 74, 255), 0, 0, 1);
    const std::string hint = gameHint(SDL_GetTicks());
    if (!hint.empty()) {
        const ImVec2 size = ImGui::CalcTextSize(hint.c_str());
        const ImVec2 at(std::floor((a.x + b.x - size.x) / 2), a.y + 10 * scale);
        draw->AddRectFilled(ImVec2(at.x - 6 * scale, at.y - 3 * scale),
                            ImVec2(at.x + size.x + 6 * scale, at.y + size.y + 3 * scale), IM_COL32(0, 0, 0, 170),
                            3 * scale);
        draw->AddText(at, IM_COL32(236, 226, 200, 255), hint.c_str());
    }
    if (s.paused) {
        ImFont* font = ImGui::GetFont();
        const float fontSize = ImGui::GetFontSize() * 2;
        const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, 0, "PAUSED");
        const ImVec2 at((a.x + b.x - size.x) / 2, (a.y + b.y - size.y) / 2);
        draw->AddRectFilled(ImVec2(at.x - 14 * scale, at.y - 6 * scale),
                            ImVec2(at.x + size.x + 14 * scale, at.y + size.y + 6 * scale), IM_COL32(0, 0, 0, 170),
                            4 * scale);
        draw->AddText(font, fontSize, at, packed(amber), "PAUSED");
    }
}

void PlayView::syncInput() {
    if (!ImGui::GetCurrentContext())
        return;
    ImGuiIO& io = ImGui::GetIO();
    const editor::PlayTestStatus s = status();
    constexpr ImGuiConfigFlags flags = ImGuiConfigFlags_NoMouse | ImGuiConfigFlags_NoMouseCursorChange;
    if (running() && !s.behindEditor && s.gameHasInput) {
        io.ConfigFlags |= flags;
        if (!inputWithGame) {
            io.ClearInputKeys();
            io.ClearInputMouse();
            inputSince = SDL_GetTicks();
            inputWithGame = true;
        }
    } else {
        io.ConfigFlags &= ~flags;
        if (inputWithGame) {
            io.ClearInputKeys();
            inputWithGame = false;
        }
    }
}

bool PlayView::handleKey(const SDL_Event& event) {
    if (event.type != SDL_EVENT_KEY_DOWN || event.key.repeat || isModifier(event.key.key))
        return false;
    const qor::mapedit::Chord chord = qor::mapedit::chordOfKeyPress(event.key.mod, SDL_GetKeyName(event.key.key));
    const qor::mapedit::Command* command = editor.registry.byShortcut(chord);
    if (!command || (command->id != "play.stop" && command->id != "play.release" && command->id != "play.pause"))
        return false;
    editor.registry.run(command->id);
    return true;
}

namespace editor {

namespace {

std::filesystem::path namedEditorFolder() {
    std::filesystem::path folder;
    if (char* pref = SDL_GetPrefPath("zirivo", "qorsdl")) {
        folder = std::filesystem::path(pref) / "editor";
        SDL_free(pref);
    } else {
        folder = std::filesystem::current_path() / "qorsdl_editor";
    }
    return folder;
}

} // namespace

std::filesystem::path settingsFileOf(const std::filesystem::path& userFolder) {
    return (userFolder.empty() ? namedEditorFolder() : userFolder) / "settings.txt";
}

std::filesystem::path editorFolder() {
    const std::filesystem::path folder = namedEditorFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

} // namespace editor
} // namespace qorsdl

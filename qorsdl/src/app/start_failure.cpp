#include "qorsdl/src/app/start_failure.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/late_box_focus.h"
#include "qorsdl/src/draw/text_wrap.h"

#include <fmt/format.h>

#include <csignal>
#include <filesystem>
#include <system_error>

namespace qorsdl {

std::string boxLines(const std::string& text) {
    std::string lines;
    for (const std::string& line : wrapWords(
             text, [](char32_t) { return 1.0f; }, kBoxColumns))
        lines += (lines.empty() ? "" : "\n") + line;
    return lines;
}

MessageBoxShower& messageBoxShower() {
    static MessageBoxShower shower = [](const std::string& title, const std::string& text, SDL_Window* parent) {
        if (!SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), boxLines(text).c_str(), parent))
            logLine(fmt::format("message box: {}", SDL_GetError()));
    };
    return shower;
}

std::string loadingFailureText(const std::string& error, const std::string& folder, const std::string& whereFrom) {
    std::error_code missing;
    if ((whereFrom == "--game-dir" || whereFrom == "QOR_DATA") && !std::filesystem::is_directory(folder, missing))
        return fmt::format(
            "{}\n\nGame folder: {} (named by {})\nThis folder doesn't exist. "
            "Pass --game-dir (or set QOR_DATA) to the folder with GAME.EXE and thing.bin.",
            error, folder, whereFrom);
    if (whereFrom == "--game-dir" || whereFrom == "QOR_DATA")
        return fmt::format(
            "{}\n\nGame folder: {} (named by {})\nThis folder doesn't hold a copy of Qor that loads. "
            "Pass --game-dir (or set QOR_DATA) to the folder with GAME.EXE and thing.bin.",
            error, folder, whereFrom);
    return fmt::format(
        "{}\n\nGame folder: {}\nQor wasn't found where it's usually installed. Pass --game-dir (or "
        "set QOR_DATA) to the folder with GAME.EXE and thing.bin.",
        error, folder);
}

void readyForLateBox() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

void showFailureBox(const Process& process, const std::string& title, const std::string& text) {
    if (process.screenshotPath.empty() && !process.dedicated && messageBoxShower()) {
        // The game's window lets the pointer go: while it holds it, the box's
        // buttons never see a click (only its keys would answer it).
        if (process.window) {
            SDL_SetWindowRelativeMouseMode(process.window, false);
            SDL_SetWindowMouseRect(process.window, nullptr);
            SDL_SetWindowMouseGrab(process.window, false);
            SDL_CaptureMouse(false);
            SDL_ShowCursor();
        }
        readyForLateBox();
        focusLateBox(process.window, title);
        messageBoxShower()(title, text, process.window);
        return;
    }
    // One line: each run of line breaks becomes one space.
    std::string line;
    for (const char c : text) {
        if (c != '\n')
            line += c;
        else if (line.empty() || line.back() != ' ')
            line += ' ';
    }
    logLine(fmt::format("message box ({}): {}: {}", process.dedicated ? "no window" : "not shown in a screenshot run",
                        title, line));
}

std::string hostFailureText(const HostSettings& settings, const std::string& error) {
    // A mode's game is named by its mode: the map it was asked on may be
    // one it never plays (the Tide and the Delving make their own).
    const std::string what = settings.solo            ? "The solo game on " + settings.map
                             : !settings.mode.empty() ? "The game of " + settings.mode
                                                      : "The game on " + settings.map;
    return fmt::format("{} couldn't be started: {}", what, error);
}

} // namespace qorsdl

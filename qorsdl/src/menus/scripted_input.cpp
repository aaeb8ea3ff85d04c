// Scripted menu input: one command of --menu-clicks per frame, only while
// the menus are at rest.

#include "qorsdl/src/gui/controls.h"
#include "qorsdl/src/menus/menus.h"

#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

namespace qorsdl {
namespace {

// As a real click or pointer entry: the nearest window above with a handler.
void deliver(gui::Window& w, int message) {
    for (gui::Window* p = w.parent; p; p = p->parent)
        if (p->onMessage) {
            p->onMessage(*p, message, w);
            return;
        }
    if (w.onMessage)
        w.onMessage(w, message, w);
}

} // namespace

void Menus::setScript(std::vector<std::string> commands) {
    scriptCommands = std::move(commands);
    scriptDeadline = 0;
}

void Menus::runScript() {
    while (!scriptCommands.empty() && scriptCommands.front().starts_with('+')) {
        const MenuCommand wait = parseMenuCommand(scriptCommands.front());
        if (wait.kind == MenuCommand::Kind::Bad) {
            logLine(fmt::format("menus: bad number in \"{}\"", scriptCommands.front()));
            scriptCommands.erase(scriptCommands.begin());
            return;
        }
        if (scriptDeadline == 0)
            scriptDeadline = now + wait.id;
        if (now < scriptDeadline)
            return;
        scriptDeadline = 0;
        scriptCommands.erase(scriptCommands.begin());
    }
    // Nothing acts on the menus behind the credits.
    if (scriptCommands.empty() || windows.sliding() || leaving || !deferred.empty() || credits)
        return;
    const std::string command = scriptCommands.front();
    scriptCommands.erase(scriptCommands.begin());
    const MenuCommand c = parseMenuCommand(command);
    if (c.kind == MenuCommand::Kind::Bad) {
        logLine(fmt::format("menus: bad number in \"{}\"", command));
        return;
    }
    const int id = static_cast<int>(c.id);
    gui::Window* w = findShown(c.id);
    if (!w) {
        logLine(fmt::format("menus: no window {} for \"{}\"", id, command));
        return;
    }
    if (!w->enabled()) {
        logLine(fmt::format("menus: {} is disabled", id));
        return;
    }
    if (c.kind == MenuCommand::Kind::Type) {
        logLine(fmt::format("menus: typing into {}", id));
        gui::setEntryText(*w, c.text);
        return;
    }
    int sx = 0, sy = 0;
    w->screenPosition(sx, sy);
    mouse = {sx + w->width / 2, sy + w->height / 2};
    const bool entry = w->type == gui::kEntryField;
    if (c.kind == MenuCommand::Kind::Point) {
        logLine(fmt::format("menus: pointing at {}", id));
        deliver(*w, c.bang && entry ? gui::kReturnPressed : gui::kMouseOn);
        return;
    }
    logLine(fmt::format("menus: clicking {}", id));
    if (w->type == gui::kCheckBox) {
        w->state ^= gui::kPressed;
        deliver(*w, gui::kClick);
        return;
    }
    deliver(*w, c.bang && entry ? gui::kReturnPressed : gui::kClick);
}

} // namespace qorsdl

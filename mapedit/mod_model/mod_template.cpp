#include "mapedit/mod_model/mod_template.h"

namespace qor::mapedit {

namespace {

constexpr std::string_view kServer =
    R"(-- The server script: it runs on the host, in the game's frame. It returns a table of the hooks it
-- wants (the Mod Reference panel lists them and the toolbox, qor.*).
local mode = {}

-- A player came in: { peer, name, identified }.
function mode.onJoin(player)
    qor.say(player.peer, "Welcome, " .. player.name .. "!")
end

-- A chat line: true takes it (it isn't shown to the others).
function mode.onChat(player, text)
    if text == "hello" then
        qor.sayAll(player.name .. " says hello.")
        return true
    end
    return false
end

-- What the mode's UI sent (qor.send there).
function mode.onUiMessage(player, value)
    qor.send(player.peer, { text = player.name .. " clicked" })
end

return mode
)";

constexpr std::string_view kUi =
    R"(-- The UI script: it runs on each QoR Core player's client (stock players get the views as text).
-- It draws in its own windows, in the game's 640 x 480 units.
local ui = { text = "Hello" }

function ui.start()
    qor.window("main", { title = "Hello", x = 20, y = 60, w = 160, h = 40 })
end

-- What the server sent (qor.send there).
function ui.onMessage(value)
    if type(value) == "table" and value.text then
        ui.text = tostring(value.text)
    end
end

function ui.draw(window)
    qor.box(0, 0, 160, 40, { 0, 0, 0, 160 })
    qor.text(ui.text, 6, 14, "gold")
end

function ui.click(window, x, y)
    qor.send({ clicked = window })
    return true
end

return ui
)";

constexpr std::string_view kPreview =
    R"(-- The editor's UI preview (never sent to players): test messages and views, each sent to the UI
-- with a click in the Mod Preview panel. A message goes to ui.onMessage, a view to ui.onView (a UI
-- without onView gets nothing: in a game, its player would get the view as text).
return {
    { name = "A message", message = { text = "Hello from the preview" } },
    { name = "A choice", view = { kind = "choice", title = "Pick a side", options = { "Red", "Blue" } } },
}
)";

} // namespace

const TemplateFile newModFiles[3] = {
    {"server/main.luau", kServer},
    {"ui/main.luau", kUi},
    {"ui/preview.luau", kPreview},
};

} // namespace qor::mapedit

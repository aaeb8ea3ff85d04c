-- The UI API: what a mode's UI script (ui/...) sees on each player's client.
-- The global qor, the records its functions take and the hooks the table the
-- script returns may have. Positions are in the game's 640 x 480 layout;
-- inside a window, relative to its top left.

--- A colour: "gold", "bright", "dim", "grey", "white", "black", "red", "green" or "blue", or { r, g, b, a? } 0-255.
export type QorColour = string | {number}

--- How a window looks and where it sits: size 32-600 x 16-440 framed (1-640 x 1-480 frameless), clamped on the screen.
export type QorWindowSpec = {
    title: string?,
    x: number?,
    y: number?,
    w: number?,
    h: number?,
    frame: boolean?,
    clickThrough: boolean?,
    hud: boolean?,
    anchor: string?,
}

--- One line of a tooltip: a text (at most 128 bytes) and its colour (white).
export type QorTooltipLine = { text: string, colour: QorColour? } | string

--- How a world label shows: "always", "alt" or "near" (within near, 150), its height above the thing (4).
export type QorLabelOptions = {
    show: string?,
    near: number?,
    offset: number?,
    keep: boolean?,
    click: boolean?,
}

declare qor: {
    --- # Windows
    --- The UI API this script runs under (1-5).
    api: number,
    --- Opens a window (at most 8), or moves and re-sizes the open one of that id (ids keep their first 32 bytes); not in draw.
    window: (id: string, spec: QorWindowSpec) -> (),
    --- Closes the window of that id; not in draw.
    closeWindow: (id: string) -> (),
    --- The width of a text in UI units (size 1-4 from UI API 5).
    textWidth: (text: string, size: number?) -> number,
    --- # Drawing inside draw
    --- A filled box (at most 2000 draws a window a frame).
    box: (x: number, y: number, w: number, h: number, colour: QorColour?) -> (),
    --- A box's outline.
    outline: (x: number, y: number, w: number, h: number, colour: QorColour?) -> (),
    --- A text (its first 256 bytes) at its top left; size 1-4 from UI API 5.
    text: (text: string, x: number, y: number, colour: QorColour?, size: number?) -> (),
    --- A line between two points, 1-8 wide (UI API 3).
    line: (x1: number, y1: number, x2: number, y2: number, colour: QorColour?, width: number?) -> (),
    --- One of the mod's pictures, at its own size unless w and h are given (UI API 2).
    image: (name: string, x: number, y: number, w: number?, h: number?) -> (),
    --- A thing type's picture centred on the point (UI API 2).
    thing: (typeName: string, x: number, y: number) -> (),
    --- A spell's (SPELL_...) or ability's (ABILITY_...) icon; nothing for another name (UI API 4).
    spellIcon: (name: string, x: number, y: number, w: number?, h: number?) -> (),
    --- A part of a frameless window that takes the pointer this frame (at most 32; UI API 4).
    hitArea: (x: number, y: number, w: number, h: number) -> (),
    --- # World labels
    --- Labels a thing by its net code (at most 128 labels, texts of 64 bytes); false when full (UI API 3).
    label: (object: number, text: string, colour: QorColour?, opts: QorLabelOptions?) -> boolean,
    --- Removes a thing's label (UI API 3).
    clearLabel: (object: number) -> (),
    --- Removes every label (UI API 3).
    clearLabels: () -> (),
    --- This frame's tooltip at the pointer, at most 16 lines; only in draw (UI API 3).
    tooltip: (lines: {QorTooltipLine}) -> (),
    --- # Talking to the server
    --- Sends a value (at most 900 bytes encoded) to the server script's onUiMessage.
    send: (value: any) -> (),
    --- Answers the open choice with 1-9.
    answer: (index: number) -> (),
    --- # Pictures and sounds
    --- Plays one of the mod's sounds at volume 0-100 (100); a later one in the frame replaces it (UI API 2).
    sound: (name: string, volume: number?) -> (),
    --- Plays one of the game's sounds by its name at volume 0-100 (100) (UI API 2).
    gameSound: (name: string, volume: number?) -> (),
    --- # The client
    --- The window under the pointer and the pointer in its units; nothing over no window (UI API 2).
    mouse: () -> (string?, number?, number?),
    --- Our player: name, class ("warrior", "wizard", "conjurer"), level, health, maxHealth, mana, maxMana; nothing before a game (UI API 2).
    player: () -> { name: string, class: string, level: number, health: number, maxHealth: number, mana: number, maxMana: number }?,
    --- The clock of this frame in milliseconds.
    time: () -> number,
    --- The mode's name.
    mode: () -> string,
    --- Keeps a box free of the game's top-left icons, or frees it with nothing (UI API 5).
    hudReserve: (box: { x: number, y: number, w: number, h: number, anchor: string? }?) -> (),
}

--- @hook start() | The UI is in: open its windows.
--- @hook tick(nowMs) | Once a frame before the draws, the HUD shown or hidden; windows may open, move and close here (UI API 4).
--- @hook draw(window) | Each frame, for each window: draw into it.
--- @hook click(window, x, y, button) | A click in a window (button 1 left, 2 right; from UI API 2); return true to take it.
--- @hook key(window, key) | A key: "0"-"9", arrows, "enter", "escape", "tab", "space", "f1"-"f12" (UI API 2); return true to take it.
--- @hook drag(window, phase, x, y, button) | A drag's "start", "move" and "end" (UI API 3); return true to take it.
--- @hook mouseUp(window, x, y, button) | A button let go over a window (UI API 3); return true to take it.
--- @hook wheel(window, x, y, steps) | The wheel turned over a window, -10 to 10 steps (UI API 3); return true to take it.
--- @hook labelClick(object) | A left click on a clickable world label (UI API 5).
--- @hook onMessage(value) | A value the server script sent.
--- @hook onView(view) | A say, choice or table view as data, for the UI to draw.

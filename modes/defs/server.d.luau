-- The server toolbox: what a mode's server scripts (server/...) see. The
-- global qor, require, the records the hooks receive and the hooks a
-- server script's table may have.

--- A player as a hook receives it: built fresh for every call.
export type QorPlayer = {
    peer: number,
    name: string?,
    unit: number?,
    identified: boolean,
    clientKey: string?,
    --- The account name the player's client gave.
    account: string,
    --- For a player with a unit: "warrior", "wizard" or "conjurer", its level and experience.
    class: string?,
    level: number?,
    experience: number?,
}

--- A mod's values kept across games and runs (keys: 1-8 parts of a-z, 0-9, _ and - joined by /, at most 160 letters).
export type QorStore = {
    --- The value of a key (a copy); nil, or nil and "damaged".
    get: (key: string) -> (any, string?),
    --- Keeps a value (at most 256 KB); false and the reason when it can't.
    put: (key: string, value: any) -> (boolean, string?),
    --- Takes a key's value away; false when it had none.
    remove: (key: string) -> boolean,
    --- The keys that begin with a prefix, in order, at most 1000.
    list: (prefix: string?) -> {string},
    --- Takes a key's advisory lock for this mode; false when another holds it.
    lock: (key: string) -> boolean,
    unlock: (key: string) -> (),
    --- A key part made of any text.
    keyOf: (text: string) -> string,
}

--- A mod's records table, when the host keeps one: rows of up to 16 named numbers or texts.
export type QorRecords = {
    put: (key: string, row: { [string]: number | string }) -> (boolean, string?),
    remove: (key: string) -> boolean,
}

--- An item as qor.item describes it; the modifier slots are absent when empty.
export type QorItem = {
    type: string,
    effectiveness: string?,
    material: string?,
    primary: string?,
    secondary: string?,
    durability: number,
    maxDurability: number,
    charges: number,
    maxCharges: number,
    worn: boolean,
    holder: number?,
}

--- A modifier of modifier.bin.
export type QorModifier = {
    name: string,
    section: string,
    position: string,
    color: { r: number, g: number, b: number },
    worth: number,
    desc: string,
}

--- A weather: kind "rain", "snow", "storm" or "none"; strength 0-1 (1); fade in frames (0);
--- wind angle in degrees clockwise on screen from up, speed 0-1.
export type QorWeather = {
    kind: string,
    strength: number?,
    fade: number?,
    wind: { angle: number?, speed: number? }?,
}

--- What onObjectKilled and onDestroyed receive ("by": the killer, when there was one).
export type QorThingReport = {
    id: number,
    type: string,
    x: number,
    y: number,
    by: number?,
}

--- What configure receives.
export type QorConfigureContext = {
    options: { [string]: string },
    seed: number,
    slot: number,
    maxPlayers: number,
}

--- What configure may return (nil: the host's own choices).
export type QorConfigureResult = {
    map: string?,
    maxPlayers: number?,
    generate: { [string]: any }?,
}

--- Loads a module beside the main script (server/name.luau) once per load and returns what it returned (true for nothing).
declare function require(name: string): any

--- How a decal looks: size 4-1024 (64), spin in degrees a second, colour {r, g, b, a} 0-255,
--- a pulse of amount 0-1 over period 0.1-60 seconds (scale: the pulse scales it), the id of a thing it follows.
export type QorDecalOptions = {
    size: number?,
    spin: number?,
    glow: boolean?,
    colour: {number}?,
    pulse: { amount: number?, period: number?, scale: boolean? }?,
    follow: number?,
}

declare qor: {
    --- # Mode
    --- The script API version this host runs (1).
    api: number,
    --- Writes a line to the host's log.
    log: (text: string) -> (),
    --- # Views and text lines
    --- A say view to one player (drawn by its UI, else as text lines).
    say: (peer: number, text: string) -> (),
    --- A say view to every player.
    sayAll: (text: string) -> (),
    --- Opens a choice of 1-9 answers for a player and shows it; the answer comes to onChoice.
    choice: (peer: number, title: string, answers: {string}) -> (),
    --- A table view (at most 32 rows of 16 cells) to one player, or to everyone when peer is nil.
    table: (peer: number?, title: string, rows: {any}) -> (),
    --- One text line (at most 250 characters) to a player's unit.
    tell: (unit: number, text: string) -> (),
    --- One text line (at most 250 characters) to everyone.
    textToAll: (text: string) -> (),
    --- # The UI link
    --- Queues a script value for a player's UI (its onMessage); false when the link can't take it now.
    send: (peer: number, value: any) -> boolean,
    --- # Decals
    --- Lays one of the mod's pictures on the floor; its id, or nil when the map has 64.
    decal: (asset: string, x: number, y: number, opts: QorDecalOptions?) -> number?,
    --- Removes a decal by its id.
    removeDecal: (id: number) -> (),
    --- Removes every decal of the map.
    clearDecals: () -> (),
    --- # Timers
    --- Calls fn(...) once, frames (1 to a day's, 2592000) from now; the timer's id.
    after: (frames: number, fn: (...any) -> (), ...any) -> number,
    --- Calls fn(...) every frames frames from now on; the timer's id.
    every: (frames: number, fn: (...any) -> (), ...any) -> number,
    --- Takes a waiting timer away; false when it waits no longer.
    cancelTimer: (id: number) -> boolean,
    --- # Per-object events
    --- Sets which of a thing's events reach the hooks (a sum of qor.events); the bits it had.
    watchEvents: (id: number, mask: number) -> number,
    --- The bits of watchEvents: death 1, destroyed 2, damage 4, damaged 8, drop 16, equip 64.
    events: { death: number, destroyed: number, damage: number, damaged: number, drop: number, equip: number },
    --- # Store and records
    --- The mod's store (nil when the host keeps none).
    store: QorStore?,
    --- The mod's records (nil when the host keeps none).
    records: QorRecords?,
    --- # Items, modifiers and experience
    --- An item's facts, or nil for a thing that is no item.
    item: (id: number) -> QorItem?,
    --- A modifier of modifier.bin by its exact name, or nil.
    modifier: (name: string) -> QorModifier?,
    --- The names of a section's modifiers ("effectiveness", "material" or "enchantment").
    modifiers: (section: string) -> {string},
    --- Whether a modifier may sit in a slot of a weapon or armour type.
    modifierFits: (thingType: string, slot: string, name: string) -> boolean,
    --- Puts a weapon or armour the unit holds on; false and a reason when it can't.
    equip: (unit: number, item: number) -> (boolean, string?),
    --- Takes a worn item off; whether it is off.
    unequip: (unit: number, item: number) -> boolean,
    --- Sets a player's level (1-10) with its numbers.
    setLevel: (unit: number, level: number) -> (),
    --- Sets a player's experience and tells its client.
    setExperience: (unit: number, experience: number) -> (),
    --- Gives experience as a kill does, levels with it.
    giveExperience: (unit: number, amount: number) -> (),
    --- # Weather and draw scale
    --- Sets the weather for one player (its peer) or for everyone (nil).
    weather: (peer: number?, weather: QorWeather) -> (),
    --- Has the clients draw a thing 0.5 to 3 times its size (nil: 1).
    setDrawScale: (id: number, scale: number?) -> (),
}

--- @hook configure(ctx) | Before the game is made: may pick the map and the most players (return a QorConfigureResult).
--- @hook start() | The game is made (and again after a live reload while it runs).
--- @hook onJoin(player) | A player came in.
--- @hook onLeave(player) | A player leaves; name and unit are still there.
--- @hook onChat(player, text) | A player's chat line; return true to take it (it is not relayed).
--- @hook onChoice(player, index) | A player answered the open choice (1-9).
--- @hook tick(frame) | Once a server frame.
--- @hook console(line) | A host console line that is no host command; return a text, a number or a list of lines to take it.
--- @hook save() | Before a live reload that keeps state: return the state to keep.
--- @hook restore(state) | After that reload, with what save returned.
--- @hook stop() | The game ends.
--- @hook onUiMessage(player, value) | A value a player's UI sent.
--- @hook onKill(victim, killer, assist) | A player was killed (killer and assist are ids or nil).
--- @hook respawnPoint(player) | Where a fallen player comes back.
--- @hook collide(self, other) | A watched thing touched another.
--- @hook mapLoaded(name) | A map was loaded.
--- @hook playerReady(player) | A player's game has the map loaded and is in play.
--- @hook onExit(exit, unit) | A player's unit touched an exit; return false to hold it there (the world may not be changed here).
--- @hook onObjectKilled(report) | A watched thing died (a QorThingReport), delivered at the next tick.
--- @hook onDestroyed(report) | A watched thing was destroyed, delivered at the next tick.
--- @hook onDamage(target, source, weapon, amount, kind) | A watched thing is about to be hit: return nil, or the amount (0 cancels the hit); the world may not be changed here.
--- @hook onDamaged(target, damage) | A watched thing took a hit, delivered at the next tick.
--- @hook onPickup(unit, item, x, y) | A thing was picked up, delivered at the next tick.
--- @hook onDrop(holder, item) | A watched item was dropped, delivered at the next tick.
--- @hook onEquip(unit, item, worn) | A watched item was put on or taken off, delivered at the next tick.
--- @hook onSpellCast(caster, spell, target, x, y, made) | A spell was cast (made: the things it made, or nil), delivered at the next tick.
--- @hook castCost(caster, spell, mana, how) | A spell's price ("trap" or "cast"): return nil, or mana and health; the world may not be changed here.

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

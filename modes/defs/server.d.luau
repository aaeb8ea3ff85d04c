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
    generate: QorGenerateRequest?,
    --- Host options: a quest (its maps after the starting one: names or tags), its class and screens.
    quest: boolean?,
    questScreens: boolean?,
    questMaps: {string}?,
    forceClass: string?,
    multiclass: boolean?,
    monstersAlert: boolean?,
    keepThingsOnDeath: boolean?,
    bookIsTheMod: boolean?,
    serverName: string?,
}

--- A generated map: its tag, and an arena's parameters or a gen/ module's function (fn, "build") with params.
export type QorGenerateRequest = {
    map: string,
    seed: number?,
    arena: { [string]: any }?,
    module: string?,
    fn: string?,
    params: any,
    title: string?,
    gameFlags: number?,
    minPlayers: number?,
    maxPlayers: number?,
    ahead: boolean?,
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

--- A thing as qor.object gives it; the player fields are there for a player's unit, flag and colour
--- for a flag, home and dropped for a thing with flag data.
export type QorThing = {
    id: number,
    type: string,
    x: number,
    y: number,
    team: number,
    radius: number,
    mass: number,
    direction: number,
    owner: number,
    pendingDelete: boolean,
    holder: number,
    health: number,
    maxHealth: number,
    netCode: number,
    alive: boolean,
    player: boolean,
    observing: boolean?,
    lessons: number?,
    deaths: number?,
    peer: number?,
    flag: boolean?,
    colour: number?,
    home: { x: number, y: number }?,
    dropped: number?,
}

--- A point in the world's list of new things (qor.newMark).
export type QorMark = { frame: number, n: number, last: number }

--- Which things qor.unitsNear and qor.countNear keep.
export type QorUnitFilter = {
    monsters: boolean?,
    players: boolean?,
    alive: boolean?,
    notDead: boolean?,
    notGone: boolean?,
    enemiesOf: number?,
}

--- A team as qor.teams lists it.
export type QorTeam = { id: number, name: string, score: number, colour: number, players: number }

--- A seeded MT19937 stream (qor.mt19937).
export type QorStream = { next: (self: QorStream) -> number }

declare qor: {
    --- # Mode
    --- The script API version this host runs (1).
    api: number,
    --- Writes a line to the host's log.
    log: (text: string) -> (),
    --- # Players and the game
    --- The players in peer order (leaving ones passed by).
    players: () -> {QorPlayer},
    --- One player by peer, nil when there is none (or it is leaving).
    player: (peer: number) -> QorPlayer?,
    --- Whether a player's client runs the mode's UI.
    hasUi: (peer: number?) -> boolean,
    --- The world's frame (30 a second), 0 before the game.
    frame: () -> number,
    --- Without arguments: whether the match timer runs and the milliseconds left; false stops it; seconds (0-86400) start it.
    timer: (seconds: (number | boolean)?) -> (boolean?, number?),
    --- Whether the game is over.
    gameOver: () -> boolean,
    --- The host's lesson limit and time limit in minutes (0, 0 unless the mode looks like a stock one).
    limits: () -> (number, number),
    --- Whether more than one player (or team) is in play.
    anyonePlaying: () -> boolean,
    --- The world's quest stage.
    questStage: () -> number,
    --- The boss rewards of a stage (0-1000), count (0-64) times each, into the holder.
    rewards: (holder: number, stage: number, count: number) -> (),
    --- The host's team options.
    gameplay: () -> { teamDamage: boolean, autoAssign: boolean, teamPlay: boolean },
    --- # Teams
    --- The teams in slot order.
    teams: () -> {QorTeam},
    --- Makes a team (colour 1-16); its id, or nil when there are 16.
    createTeam: (name: string, colour: number) -> number?,
    --- Puts a thing on a team (every client told).
    joinTeam: (id: number, team: number) -> (),
    --- Removes a team; its members are left with none.
    removeTeam: (team: number) -> (),
    --- Sets a team's score (every client told).
    teamScore: (team: number, score: number) -> (),
    --- Tells everyone a team's flag state (0 home, 1 carried, 2 dropped), colour and carrier.
    flagStatus: (team: number, state: number, colour: number, carrier: number?) -> (),
    --- Ends the match with a winner: kind "player" (a unit, 0 a tie), "team", "flagTeam" or "ballTeam" (a team id).
    endMatch: (kind: string, who: number?, byTime: boolean?) -> (),
    --- Closes the game to everyone not playing now.
    lock: () -> (),
    --- Opens it again as the host had it.
    unlock: () -> (),
    --- Adds a name to the host's allowed list (on true), else removes it.
    allow: (name: string, on: boolean?) -> (),
    --- # Randomness, time and maths
    --- The mode's own stream: 0 <= u < 1, 1 to n, or lo to hi.
    random: (lo: number?, hi: number?) -> number,
    --- One draw of the game's shared stream, 0 to n - 1.
    gameRandom: (n: number) -> number,
    --- A seeded MT19937 stream.
    mt19937: (seed: number) -> QorStream,
    --- Shuffles a list in place with a stream; returns the list.
    shuffle: (stream: QorStream, list: {any}) -> {any},
    --- x rounded to single precision as the server rounds.
    f32: (x: number) -> number,
    --- The single-precision cosine.
    cosf: (x: number) -> number,
    --- The single-precision sine.
    sinf: (x: number) -> number,
    --- (a * b) modulo 2^32.
    mul32: (a: number, b: number) -> number,
    --- The engine's 256-step direction of a vector.
    directionOf: (dx: number, dy: number) -> number,
    --- The engine's unit vector of a direction 0-255.
    directionVector: (d: number) -> (number, number),
    --- # Things and world queries
    --- A thing's record, nil when there is none.
    object: (id: number) -> QorThing?,
    --- The ids of every thing of a type, in id order.
    objects: (thingType: string) -> {number},
    --- The players' units, in id order.
    units: () -> {number},
    --- Whether a thing is present (and, given a type number, of that type).
    present: (id: number?, typeNumber: number?) -> boolean,
    --- Whether a thing is present, not dead and has health.
    living: (id: number?) -> boolean,
    --- A present thing's position and radius.
    position: (id: number) -> (number, number, number),
    --- Keeps the ids of present things (of a type) in a list; its new length.
    keepPresent: (ids: {number}, typeNumber: number?) -> number,
    --- Keeps the ids of living things in a list; its new length.
    keepLiving: (ids: {number}) -> number,
    --- A type's number, nil when thing.bin has none of that name.
    thingType: (name: string) -> number?,
    --- What a thing carries.
    inventory: (id: number) -> { { id: number, type: string, flag: boolean } },
    --- A mark of the world's list of new things now.
    newMark: () -> QorMark,
    --- The ids of the things made since a mark, oldest first.
    madeSince: (mark: QorMark) -> {number},
    --- Whether a is hostile to b.
    isEnemy: (a: number, b: number) -> boolean,
    --- A creature type's numbers from the monster table.
    monsterInfo: (typeName: string) -> { experience: number, health: number, questHealth: number, speed: number }?,
    --- A spell's record: its flags, whether a player may cast it only once, and what a player pays to cast it and to trap it.
    spellInfo: (spell: number | string) -> { flags: number, onceOnly: boolean, manaCost: number, trapCost: number }?,
    --- The empty chests on the ground.
    chests: () -> {number},
    --- A game-data number (index 0-254) for this game's kind.
    gameNumber: (name: string, index: number?) -> number?,
    --- The floor tile at a point, -1 for none.
    floorAt: (x: number, y: number) -> number,
    --- Whether a 23-unit cell has a wall.
    wallAt: (cx: number, cy: number) -> boolean,
    --- The ray test (flags 1, 4, 8, 0x40, 0x80): true when clear, else false and where it met a wall.
    traceRay: (x1: number, y1: number, x2: number, y2: number, flags: number) -> (boolean, number?, number?, number?, number?),
    --- A clear spot within r of a point.
    clearPointNear: (x: number, y: number, r: number) -> (number, number),
    --- The spot beside a gate where the fallen come back.
    nearSoulGate: (gate: number) -> (number, number),
    --- # Area queries
    --- The ids of the things within radius of a point.
    unitsNear: (x: number, y: number, radius: number, filter: QorUnitFilter?) -> {number},
    --- How many unitsNear would list.
    countNear: (x: number, y: number, radius: number, filter: QorUnitFilter?) -> number,
    --- The nearest live foes a unit can see: at most `most`, of the `traced` nearest.
    nearestFoes: (unit: number, range: number, most: number, traced: number) -> {number},
    --- # World lists
    --- Sets the things of a list on a circle; how many were placed.
    circle: (ids: {number}, cx: number, cy: number, radius: number, angle: number, count: number) -> number,
    --- The engine's area damage about each thing of a list.
    damageAtEach: (ids: {number}, reach: number, full: number, damage: number, damageType: number, except: number?, spareSource: boolean?) -> (),
    --- # Players' numbers and book
    --- A player's gold.
    gold: (unit: number) -> number,
    --- A player's mana and most mana.
    mana: (unit: number) -> (number, number),
    --- Sets mana and most mana ("total" or none: the client is told; "plain": not).
    setMana: (unit: number, mana: number, most: number, report: string?) -> (),
    --- Sets a player's health and most health.
    setPlayerHealth: (unit: number, health: number, most: number) -> (),
    --- A player's strength.
    strength: (unit: number) -> number,
    --- Sets a player's strength.
    setStrength: (unit: number, n: number) -> (),
    --- A spell's level in a player's book (1-136).
    spellLevel: (unit: number, spell: number | string) -> number,
    --- The book's 136 levels.
    spells: (unit: number) -> {number},
    --- Grants a spell: up one level, or to level 1-5; whether it was granted.
    grantSpell: (unit: number, spell: number | string, level: number, notify: boolean?, show: boolean?) -> boolean,
    --- An ability's level (1-5).
    abilityLevel: (unit: number, ability: number) -> number,
    --- The field guide's 40 entries.
    fieldGuide: (unit: number) -> {boolean},
    --- Empties the book, the abilities and the field guide (no messages).
    clearBook: (unit: number) -> (),
    --- Puts a creature (1-40 or its type name) in the field guide; false when it is there already.
    grantCreature: (unit: number, creature: number | string, notify: boolean?) -> boolean,
    --- A spell's number by its SPELL_ name.
    spellId: (name: string) -> number?,
    --- A creature type's field guide number (1-40).
    guideNumber: (name: string) -> number?,
    --- A player's status flags (bit 0: observing).
    status: (unit: number) -> number,
    --- The frame a player's quest lives ran out, 0 never.
    gameOverAt: (unit: number) -> number,
    --- Sets that frame.
    setGameOverAt: (unit: number, frame: number) -> (),
    --- The quest exit a player went out by, 0 none.
    exitGate: (unit: number) -> number,
    --- Adds to a player's lessons (everyone told); the lessons now.
    changeLessons: (unit: number, by: number) -> number,
    --- Counts a death for a player (everyone told).
    addDeath: (unit: number) -> (),
    --- Brings a watching player back into play.
    backIntoPlay: (unit: number) -> (),
    --- # Enchantments, gold, spells and abilities
    --- Puts an enchantment (ENCHANT_... or its bit) on for frames (0: for good; below 0 takes it off), power 0-255 (1).
    enchant: (id: number, enchantment: string | number, frames: number, power: number?) -> (),
    --- Whether a thing has an enchantment.
    enchanted: (id: number, enchantment: string | number) -> boolean,
    --- The frames an enchantment has left (0: for good or off).
    enchantTime: (id: number, enchantment: string | number) -> number,
    --- Sets a player's gold (report true: the client is told).
    setGold: (unit: number, n: number, report: boolean?) -> (),
    --- Raises a known spell below level 5 by one (the client is told); whether it rose.
    raiseSpell: (unit: number, spell: number | string) -> boolean,
    --- Sets an ability's level 0-5 (report: the client is told; show: it flies to the bar).
    setAbility: (unit: number, ability: number, level: number, report: boolean?, show: boolean?) -> (),
    --- # Making, giving and picking up things
    --- Makes a thing of a type at a point (owned by and on the team of maker); its id, or nil.
    create: (thingType: string | number, x: number, y: number, maker: number?, spec: any?) -> number?,
    --- Puts a new item into a player's inventory (wear: puts it on); its id, or nil.
    giveItem: (unit: number, thingType: string, wear: boolean?, spec: any?) -> number?,
    --- A player picks a thing up as the game's pickup does, without its reach test.
    pickUp: (unit: number, item: number) -> boolean,
    --- What a fresh reward marker of these kinds (0xFF) gives at a stage; its id, or nil.
    rewardAt: (x: number, y: number, stage: number, kinds: number?) -> number?,
    --- # Moving and changing things
    --- Puts a thing on the ground at a point (not a held one).
    setPosition: (id: number, x: number, y: number) -> (),
    --- Puts a thing at a point, out of its holder's inventory when held.
    place: (id: number, x: number, y: number) -> (),
    --- A player's unit drops an item it holds at a point; whether it did.
    drop: (unit: number, item: number, x: number, y: number) -> boolean,
    --- A player's unit takes a thing from the ground into its inventory.
    take: (unit: number, item: number) -> (),
    --- Sets a thing's velocity (units a frame, -1000 to 1000).
    setVelocity: (id: number, vx: number, vy: number) -> (),
    --- Pushes a thing away from a point (a negative force pulls).
    applyForce: (id: number, fromX: number, fromY: number, force: number) -> (),
    --- A thing's facing, or sets it (0-255).
    direction: (id: number, d: number?) -> number?,
    --- Sets a thing's owner, or clears it.
    setOwner: (id: number, owner: number?) -> (),
    --- Sets a thing's team number (0-255; not a player's unit).
    setTeam: (id: number, team: number) -> (),
    --- Sets or clears a thing's NO_COLLIDE flag.
    setNoCollide: (id: number, on: boolean?) -> (),
    --- Sets a thing's collide handler: "DefaultCollide" or "ModeCollide".
    setCollide: (id: number, name: string) -> (),
    --- Sends a thing's touches to the mode's collide hook.
    watchCollide: (id: number) -> (),
    --- Sets a missile's hit radius, or gives it its stock shape back.
    setHitRadius: (id: number, radius: number?) -> (),
    --- Sets a missile's burst scale (0.5 to 3; nil: 1).
    setBurstScale: (id: number, scale: number?) -> (),
    --- Whether charm may take a creature over (false marks it).
    setCharmable: (id: number, charmable: boolean?) -> (),
    --- Switches a thing on or off as the game does.
    setOnOff: (id: number, on: boolean?) -> (),
    --- Marks a thing on every player's minimap, or takes the mark off.
    minimap: (id: number, on: boolean?) -> (),
    --- Marks every part of a thing to be sent to the clients again.
    touch: (id: number) -> (),
    --- Sets a thing's health and most health (0-65535; the clients learn it at qor.touch).
    setHealth: (id: number, health: number, most: number) -> (),
    --- A creature's sight range, or sets it.
    sightRange: (id: number, range: number?) -> number?,
    --- Deletes a thing (not a player's unit) at the frame's end.
    delete: (id: number) -> (),
    --- Shoots a missile of a type from an owner in a direction; its id, or nil when a wall is in the way.
    shoot: (thingType: string | number, owner: number, direction: number) -> number?,
    --- Summons a creature of a type at a point, as a summoning spell does; its id, or nil.
    summon: (thingType: string | number, x: number, y: number, owner: number?, direction: number) -> number?,
    --- # Combat, spells and sounds
    --- Damages a thing (amount 0-1000000, type 0-17) from a source with a weapon; what it took.
    damage: (target: number, source: number?, amount: number, damageType: number, weapon: number?) -> number,
    --- The engine's area damage about a point: whole within full, less towards reach, then the walls.
    damageAt: (x: number, y: number, reach: number, full: number, damage: number, damageType: number, source: number?, except: number?, spareSource: boolean?) -> (),
    --- A melee blow from the attacker's facing; whether it hit anything.
    attack: (attacker: number, attack: { damage: number?, type: number?, range: number?, area: boolean?, sides: number?, x: number?, y: number? }) -> boolean,
    --- Heals a thing up to its most health.
    heal: (id: number, amount: number) -> (),
    --- Casts a spell as an item's effect (no failure sound), power 0-5 (0: the caster's own level); whether it worked.
    cast: (spell: number | string, caster: number, target: number?, x: number, y: number, power: number?) -> boolean,
    --- Ends the enchantments whose spells' flags share a bit with the mask.
    endSpellEffects: (id: number, mask: number) -> (),
    --- Plays a sound (number or name) at a thing.
    sound: (id: number, sound: number | string) -> (),
    --- Plays a sound (number 0-1023 or name) at a point.
    soundAt: (x: number, y: number, sound: number | string) -> (),
    --- A spell's cast (0), on (1) or off (other) sound's name.
    spellSound: (spell: number | string, which: number?) -> string?,
    --- A warrior ability's (1-5) sound name, which 0-2.
    abilitySound: (ability: number, which: number?) -> string?,
    --- # Stock messages, revokes and game settings
    --- Sends everyone a stock notice by its code with the u32 numbers it carries.
    inform: (code: number, ...number) -> (),
    --- Sends a player's unit the stock notice of a string id.
    informString: (unit: number, id: string) -> (),
    --- Sends everyone a point effect (a MSG_FX_ message) at a point.
    effect: (op: number, x: number, y: number) -> (),
    --- A speech bubble over a thing for frames (text cut to 250 characters).
    unitSay: (id: number, text: string, frames: number) -> (),
    --- Owes a player (by name) the taking back of a spell (0x11), ability (0x12) or field guide creature (0x13).
    revoke: (playerName: string, kind: number, id: number) -> (),
    --- Sends the revokes owed to players in play (30 a player a frame); how many are still owed.
    sendRevokes: () -> number,
    --- A player's client key (for a mod whose manifest asks for keys), or nil.
    clientKey: (peer: number) -> string?,
    --- A mode option's value as text, or nil.
    option: (key: string) -> string?,
    --- Sets the game's listed name (its first 15 bytes; empty keeps it).
    setServerName: (name: string) -> (),
    --- Sets the next map (Name.map).
    exitTo: (map: string) -> (),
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
    --- # Generated maps (a mod with a "mapPrefix")
    --- Asks for a map built ahead (true), or at once with ahead = false (ok and the result); false and why when refused.
    generate: (request: QorGenerateRequest) -> (boolean, any),
    --- The map name of a tag (1-3 of a-z and 0-9, a letter first).
    mapName: (tag: string) -> string,
    --- "building", "ready", "failed", or nil.
    generating: (tag: string) -> string?,
    --- Drops a queued or running build; whether there was one.
    cancelGenerate: (tag: string) -> boolean,
    --- The name of the map being played ("" before the first).
    currentMap: () -> string,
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
--- @hook collide(self, other) | A watched thing touched another (other: its id) or a wall (other: nil).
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
--- @hook onGenerated(tag, ok, result) | A map asked for ahead was built (ok: its files are written; result: an arena's spots, the module's value, or why it failed), at the next tick.

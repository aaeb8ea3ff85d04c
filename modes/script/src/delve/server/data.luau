-- The Vadov's tables. The engine checks this whole module when it first reads
-- it and keeps only what its own code uses; the scripts read the rest.
return {
    -- The creatures of each depth's tier, weakest first.
    tiers = {
        { "Bat", "Wolf", "Imp" },
        { "Spider", "Skeleton", "Zombie" },
        { "Bear", "Ghost", "SkeletonLord" },
        { "Troll", "Ogre", "Shade" },
        { "Demon", "Lich", "StoneGolem" },
    },
    -- The act guardians, one list a kind of act.
    guardians = {
        { "SkeletonLord", "Ogre" },
        { "Lich" },
        { "Demon", "StoneGolem" },
    },
    difficulties = {
        { name = "Adventurer", about = "the party's own pace" },
        { name = "Veteran", about = "tougher foes, more of them" },
        { name = "Nightmare", about = "elites everywhere, little mercy" },
        { name = "Oblivion", about = "no mercy at all" },
    },
    -- The lobby's signs, west to east.
    rules = {
        "Step into the gate to begin the delve: the way closes behind you.",
        "Each level ends at a gate; most of the party through one decides the way on.",
        "Six levels make an act; its guardian opens the way to the next.",
        "Campfires strengthen a spell, altars bless you for the rest of the delve.",
        "If the whole party falls, the delve is over.",
    },
    -- The rooms a level can be, by number.
    rooms = {
        { name = "Fight", phrase = "a fight", told = "Monsters hold this level.", many = "fights" },
        { name = "Elite", phrase = "an elite", told = "An elite leads the monsters here.", many = "elites" },
        { name = "Mystery", phrase = "a mystery", told = "Something waits to be found here.", many = "mysteries" },
        { name = "Shop", phrase = "a shop", told = "A trader has set up shop here.", many = "shops" },
        { name = "Campfire", phrase = "a campfire", told = "A campfire burns here: rest and grow stronger." },
        { name = "Guardian", phrase = "the guardian", told = "The act's guardian waits here." },
        { name = "Altar", phrase = "an altar", told = "An altar offers a blessing here.", many = "altars" },
    },
    -- What a mystery room holds, by number.
    mysteries = { "a stash", "a purse", "a shrine", "an obelisk", "a skirmish", "a fire", "a champion" },
    -- The elites' traits, by number.
    traits = { "swift", "vampiric", "reflective", "tough", "regenerating" },
    -- The blessings an altar offers, by number.
    blessings = {
        { name = "Vigor", text = "a quarter more health" },
        { name = "Wisdom", text = "a quarter more mana" },
        { name = "Might", text = "a quarter more strength" },
        { name = "Swiftness", text = "haste for good" },
        { name = "Thirst", text = "your blows drink life" },
        { name = "Warding", text = "fire, shock and poison held off" },
        { name = "Renewal", text = "health and mana come back by themselves" },
        { name = "Fortune", text = "gold at every level" },
    },
    text = {
        listedLobby = "DELVE lobby",
        listedLevel = "DELVE {depth}",
        lobbyTitle = "Vadov Lobby",
        levelTitle = "Vadov {depth}",
        shopkeeper = "Vadov:{name}",
        clientGreeting = "Welcome: this mode plays on every client, best on this game's own.",
        begins = "The delve begins! The way closes behind you.",
        difficultyIs = "The difficulty is {difficulty} ({about}). In the lobby say ?difficulty adventurer, veteran, nightmare or oblivion.",
        difficultyLocked = "The difficulty is chosen in the lobby; this delve stays {difficulty}.",
        setsDifficulty = "{player} sets the difficulty: {difficulty} ({about}).",
        levelLine = "Depth {depth}, act {act}{difficulty} in {place}: {what}.{ways}{air}",
        levelDifficulty = " ({difficulty})",
        levelGates = " Two gates on: the left to {left}, the right to {right}.",
        levelAhead = " Ahead: {next}.",
        levelAir = " {air}",
        placeUnknown = "the {biome}",
        actPlan = "{first}{ways}, then its guardian",
        actWays = ", then ways through {rooms}",
        actCount = "{count} {rooms}",
        listComma = ", ",
        listAnd = " and ",
        gateLeft = "LEFT GATE",
        gateRight = "RIGHT GATE",
        gateToAct = "{side}: {place}{climate}. {act}.",
        gateToRoom = "{side}: {room}{then}.",
        thenGuardian = ", then the guardian",
        thenRooms = ", then {left} or {right}",
        takesLeft = "{player} takes the LEFT gate: {where}.",
        takesRight = "{player} takes the RIGHT gate: {where}.",
        guardianFalls = "The guardian falls! Two gates open. Most of you through one decides the way on.",
        partyFallen = "The party has fallen at depth {depth}.",
        wiped = "Back to the lobby with nothing: step into the gate to delve again.",
        newDeepest = "A new deepest delve: depth {depth}, past the record of {best}!",
        shrine = "{player} drinks from the shrine, whole again.",
        elite = "An elite {creature}: {traits}!",
        someone = "Someone",
        fireNothing = "The fire warms you, but you know no spell it could strengthen.",
        fireOffer = "The fire's warmth: say a number to strengthen that spell a level (once, free).",
        fireItem = "{number}) {spell} {level}>{next}",
        fireGap = "   ",
        fireRises = "{player} draws strength from the fire: {spell} rises to level {level}!",
        spellUnknown = "spell {id}",
        altarOffer = "The altar offers a blessing for the rest of the delve: say its number to take it.",
        altarItem = "{number}) {name}: {text}",
        altarHeldOne = " (you have it {count} time)",
        altarHeldMany = " (you have it {count} times)",
        blessed = "{player} is blessed with {name}: {text}!",
        fortune = "Fortune smiles: {gold} gold.",
        blessingsNone = "No blessings yet: find an altar.",
        blessingsYours = "Your blessings: {list}.",
        blessingHeld = "{name}",
        blessingHeldMany = "{name} x{count}",
        bonus = "Bonus: {objective}, for a reward.",
        bonusDone = "Bonus done: {objective}! A reward at each one's feet.",
        objPurge = "Slay every monster",
        objHunt = "Slay the quarry, the {quarry}",
        objSeals = "Break the seals (touch the orb pools)",
        objSwift = "Reach a gate within {minutes}:{seconds}",
        objSwiftShort = "Reach a gate in time",
        purgeHalf = "Bonus: half the monsters slain, {left} to go.",
        sealBroken = "{player} breaks a seal ({done} of {of}).",
        tooSlow = "Too slow: the bonus is lost.",
        swiftDone = "Bonus done: through in time! {gold} gold each.",
        championIs = "The guardian is a champion: {name} the {word}! Slay them to open the way on.",
        championLate = "The champion never came: {creature} guards the way instead.",
        championTeam = "Champion",
        recordsNone = "No delve on record here yet: be the first!",
        recordsTitle = "The deepest delves:",
        recordLine = "{place}. depth {depth} (act {act}), {date}: {party}",
        recordMember = "{name} ({class})",
        recordMore = " and {count} more",
    },
    climates = {
        Freezing = { line = "The cold bites here.", tag = " (freezing)" },
        Scorching = { line = "The heat is fierce here.", tag = " (scorching)" },
        Mild = { line = "", tag = "" },
    },
    -- The traders' script names.
    shopkeepers = { "Keeper" },
    -- Things a level's barrels and crates are made of.
    breakables = { "Barrel", "Crate" },
    -- What a broken barrel may hold.
    barrelGems = { "RedPotion", "BluePotion", "Gold" },
    -- The champions' names.
    champions = { "Horvat", "Ilsa", "Marek", "Vesna", "Dorn" },
    -- The champions by class: warrior, wizard, conjurer.
    championClasses = {
        { word = "Warrior", gear = { "StreetShirt" }, spells = {} },
        { word = "Wizard", gear = { "StreetShirt" }, spells = { "SPELL_MAGIC_MISSILE", "SPELL_FIREBALL" } },
        { word = "Conjurer", gear = { "StreetShirt" }, spells = { "SPELL_LESSER_HEAL" } },
    },
    -- The spell of the creature that guards in a champion's place.
    championLateSpell = "SPELL_FIREBALL",
    things = { signs = { "Sign1" }, portal = "GauntletExitA", board = "Crate" },
    -- Reaches in world units.
    near = {
        sign = 60, -- a sign reads itself to a player this near
        board = 100, -- the records board shows itself
        portal = 40, -- the lobby's gate takes a player
        boss = 300, -- the bot boss wakes
        gateSign = 80, -- a gate's sign is in view
        gateSignSpeaks = 50, -- a gate's sign tells where it leads
        shrine = 40, -- a shrine heals
        campfire = 60, -- a campfire offers its warmth
        altar = 50, -- an altar offers a blessing
        seal = 30, -- a seal breaks at a touch
    },
    -- Cadences in frames at 30 a second.
    every = {
        sign = 150, -- a sign repeats itself
        board = 300, -- the board shows itself again
        levelLine = 900, -- the level's line is told again
        wipe = 150, -- the wait after a party wipe
        gateSign = 120, -- a gate's sign speaks again
        renewal = 30, -- the Renewal blessing's beat
        regenerate = 30, -- a regenerating elite's beat
        purge = 60, -- the purge objective's count
        celebration = 45, -- how long a celebration sparkles
        sparks = 5, -- between a celebration's sparks
        championWait = 900, -- how long a champion is waited for
        championFallen = 150, -- after a champion falls
    },
    -- The spells each class starts a delve with: warrior, wizard, conjurer.
    firstSpells = {
        {},
        { "SPELL_MAGIC_MISSILE" },
        { "SPELL_LESSER_HEAL" },
    },
    board = { shown = 10, named = 3, sent = 10 },
    heat = { damage = 2, every = 30 },
}

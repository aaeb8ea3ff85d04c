-- The Tide's tables: every figure a literal, never a sum, so that a value
-- reads in the scripts exactly as the engine reads the same literal. The
-- engine checks the whole module when it first reads it and keeps what its
-- own code uses; the scripts read the rest.
return {
    -- The auto-weapons, by number.
    weapons = {
        -- 0
        { name = "Sword", text = "A blow all round you; harder and wider each level.", classes = { "warrior" }, aim = "custom", reach = 200, wait = 24, waitPerLevel = 0, icon = { item = "Longsword" } },
        -- 1
        { name = "Magic Missile", text = "Missiles that seek the nearest foe; more in the air each level.", classes = { "wizard" }, spell = "SPELL_MAGIC_MISSILE", aim = "custom", reach = 380, wait = 36, waitPerLevel = 0, icon = { spell = "SPELL_MAGIC_MISSILE" } },
        -- 2
        { name = "Arrows", text = "A fan of arrows at the nearest foe; one more each level.", classes = { "warrior", "conjurer" }, aim = "custom", reach = 380, wait = 27, waitPerLevel = 0, icon = { item = "Bow" } },
        -- 3
        { name = "Force of Nature", text = "Orbs of force circle you; more and faster each level.", classes = { "warrior", "wizard", "conjurer" }, aim = "custom", reach = 0, wait = 150, waitPerLevel = 15, icon = { spell = "SPELL_FORCE_OF_NATURE" } },
        -- 4
        { name = "Fireball", text = "A fireball at the nearest foe; stronger, and sooner, each level.", classes = { "wizard" }, spell = "SPELL_FIREBALL", aim = "atFoe", reach = 380, wait = 54, waitPerLevel = 5, icon = { spell = "SPELL_FIREBALL" } },
        -- 5
        { name = "Death Ray", text = "A ray on the nearest foe; stronger each level.", classes = { "wizard" }, spell = "SPELL_DEATH_RAY", aim = "atFoe", reach = 380, wait = 75, waitPerLevel = 7, icon = { spell = "SPELL_DEATH_RAY" } },
        -- 6
        { name = "Pixie Swarm", text = "Pixies that hunt the tide; more each level.", classes = { "conjurer" }, spell = "SPELL_PIXIE_SWARM", aim = "atSelf", reach = 380, wait = 120, waitPerLevel = 10, out = "Pixie", icon = { spell = "SPELL_PIXIE_SWARM" } },
        -- 7
        { name = "Meteor", text = "A meteor falls on the nearest foe.", classes = { "conjurer" }, spell = "SPELL_METEOR", aim = "atFoe", reach = 380, wait = 90, waitPerLevel = 8, out = "Meteor", icon = { spell = "SPELL_METEOR" } },
        -- 8
        { name = "Fist of Vengeance", text = "A fist of vengeance crushes the nearest foe.", classes = { "warrior", "conjurer" }, spell = "SPELL_FIST", aim = "atFoe", reach = 380, wait = 105, waitPerLevel = 9, out = "Fist", icon = { spell = "SPELL_FIST" } },
        -- 9
        { name = "Earthquake", text = "The ground shakes about you.", classes = { "warrior", "wizard" }, spell = "SPELL_EARTHQUAKE", aim = "atSelf", reach = -1, wait = 120, waitPerLevel = 10, icon = { spell = "SPELL_EARTHQUAKE" } },
        -- 10
        { name = "Toxic Cloud", text = "A poison cloud on the nearest foe.", classes = { "conjurer" }, spell = "SPELL_TOXIC_CLOUD", aim = "atFoe", reach = 380, wait = 150, waitPerLevel = 12, out = "ToxicCloud", icon = { spell = "SPELL_TOXIC_CLOUD" } },
        -- 11
        { name = "Force Field", text = "A force field round you, renewed while foes are near.", classes = { "wizard", "conjurer" }, spell = "SPELL_SHIELD", aim = "onSelf", reach = 380, enchant = "ENCHANT_SHIELD", wait = 600, waitPerLevel = 75, icon = { spell = "SPELL_SHIELD" } },
        -- 12
        { name = "Burn", text = "A flame bursts where the nearest foe stands; sooner each level.", classes = { "wizard" }, spell = "SPELL_BURN", aim = "atFoe", reach = 300, wait = 60, waitPerLevel = 5, icon = { spell = "SPELL_BURN" } },
        -- 13
        { name = "Ring of Fire", text = "A ring of flames springs up about you.", classes = { "warrior", "wizard" }, spell = "SPELL_CLEANSING_FLAME", aim = "atSelf", reach = 160, wait = 180, waitPerLevel = 15, out = "FlameCleanse", icon = { spell = "SPELL_CLEANSING_FLAME" } },
        -- 14
        { name = "Confuse", text = "Foes near you stagger about, lost.", classes = { "wizard", "conjurer" }, spell = "SPELL_CONFUSE", aim = "onFoe", reach = 300, enchant = "ENCHANT_CONFUSED", wait = 120, waitPerLevel = 10, icon = { spell = "SPELL_CONFUSE" } },
        -- 15
        { name = "Fear", text = "Foes near you flee in terror.", classes = { "warrior", "wizard", "conjurer" }, spell = "SPELL_FEAR", aim = "onFoe", reach = 250, enchant = "ENCHANT_AFRAID", wait = 150, waitPerLevel = 12, icon = { spell = "SPELL_FEAR" } },
        -- 16
        { name = "Freeze", text = "Foes near you are frozen where they stand.", classes = { "wizard", "conjurer" }, spell = "SPELL_FREEZE", aim = "onFoe", reach = 300, enchant = "ENCHANT_FREEZE", wait = 120, waitPerLevel = 10, icon = { spell = "SPELL_FREEZE" } },
        -- 17
        { name = "Slow", text = "Foes near you crawl.", classes = { "wizard", "conjurer" }, spell = "SPELL_SLOW", aim = "onFoe", reach = 300, enchant = "ENCHANT_SLOWED", wait = 90, waitPerLevel = 8, icon = { spell = "SPELL_SLOW" } },
        -- 18
        { name = "Stun", text = "Foes near you are held fast (the heaviest only slowed).", classes = { "warrior", "conjurer" }, spell = "SPELL_STUN", aim = "onFoe", reach = 250, enchant = "ENCHANT_HELD", wait = 120, waitPerLevel = 10, icon = { spell = "SPELL_STUN" } },
        -- 19
        { name = "Poison", text = "Poisons the nearest foes; more of them as it levels.", classes = { "conjurer" }, spell = "SPELL_POISON", aim = "atFoe", reach = 300, wait = 90, waitPerLevel = 8, icon = { spell = "SPELL_POISON" } },
        -- 20
        { name = "Shockwave", text = "The tide about you is thrown back and hurt.", classes = { "warrior", "wizard" }, aim = "custom", reach = 160, wait = 150, waitPerLevel = 15, icon = { spell = "SPELL_PUSH" } },
        -- 21
        { name = "Gather", text = "The tide about you is drawn in close.", classes = { "warrior", "wizard" }, aim = "custom", reach = 320, wait = 180, waitPerLevel = 15, icon = { spell = "SPELL_PULL" } },
        -- 22
        { name = "Shock", text = "Lightning about you: who strikes you is shocked.", classes = { "warrior", "wizard" }, spell = "SPELL_SHOCK", aim = "onSelf", reach = 200, enchant = "ENCHANT_SHOCK", wait = 300, waitPerLevel = 30, icon = { spell = "SPELL_SHOCK" } },
        -- 23
        { name = "Vampirism", text = "Your blows heal you.", classes = { "warrior", "conjurer" }, spell = "SPELL_VAMPIRISM", aim = "onSelf", reach = 200, enchant = "ENCHANT_VAMPIRISM", wait = 300, waitPerLevel = 30, icon = { spell = "SPELL_VAMPIRISM" } },
        -- 24
        { name = "Meteor Shower", text = "Meteors rain on the nearest foe.", classes = { "wizard", "conjurer" }, spell = "SPELL_METEOR_SHOWER", aim = "atFoe", reach = 380, wait = 300, waitPerLevel = 30, out = "MeteorShower", icon = { spell = "SPELL_METEOR_SHOWER" } },
        -- 25
        { name = "Inversion", text = "Foes' missiles turn back on them.", classes = { "wizard" }, spell = "SPELL_INVERSION", aim = "atSelf", reach = 300, wait = 120, waitPerLevel = 10, icon = { spell = "SPELL_INVERSION" } },
        -- 26
        { name = "Blind", text = "Foes near you are struck blind.", classes = { "warrior", "conjurer" }, spell = "SPELL_BLIND", aim = "onFoe", reach = 300, enchant = "ENCHANT_BLINDED", wait = 120, waitPerLevel = 10, icon = { spell = "SPELL_BLIND" } },
        -- 27
        { name = "Turn Undead", text = "The undead about you are burned by holy light.", classes = { "warrior", "conjurer" }, spell = "SPELL_TURN_UNDEAD", aim = "atSelf", reach = 200, wait = 180, waitPerLevel = 15, icon = { spell = "SPELL_TURN_UNDEAD" } },
        -- 28
        { name = "Doom", text = "The strongest foe near you dies in 15 s (not the guardian).", classes = { "wizard", "conjurer" }, spell = "SPELL_DEATH", aim = "onStrongest", reach = 380, enchant = "ENCHANT_DEATH", wait = 450, waitPerLevel = 45, icon = { spell = "SPELL_DEATH" } },
        -- 29
        { name = "Firewalk", text = "Flames spring up in your wake.", classes = {}, spell = "SPELL_FIREWALK", aim = "atSelf", reach = 250, wait = 300, waitPerLevel = 30, icon = { spell = "SPELL_FIREWALK" } },
        -- 30
        { name = "Cleave", text = "A great sweep that throws the struck back; wider each level.", classes = { "warrior" }, aim = "custom", reach = 200, wait = 40, waitPerLevel = 3, icon = { item = "GreatSword" } },
        -- 31
        { name = "Crossbow", text = "Heavy bolts at the nearest foes; one more each level.", classes = { "warrior", "conjurer" }, aim = "custom", reach = 380, wait = 45, waitPerLevel = 4, icon = { item = "CrossBow" } },
        -- 32
        { name = "War Cry", text = "Your cry stuns the foes about you.", classes = { "warrior" }, aim = "custom", reach = 150, wait = 240, waitPerLevel = 20, icon = { ability = 2 } },
        -- 33
        { name = "Harpoon", text = "The nearest foe is hauled in and hurt.", classes = { "warrior" }, aim = "custom", reach = 300, wait = 90, waitPerLevel = 8, icon = { ability = 3 } },
        -- 34
        { name = "Wolves", text = "Wolves fight beside you; more each level.", classes = { "conjurer" }, aim = "custom", reach = 380, wait = 450, waitPerLevel = 40, icon = { spell = "SPELL_SUMMON_WOLF" } },
        -- 35
        { name = "Bear", text = "A bear fights beside you (a stronger one from level 3).", classes = { "conjurer" }, aim = "custom", reach = 380, wait = 600, waitPerLevel = 50, icon = { spell = "SPELL_SUMMON_BEAR" } },
        -- 36
        { name = "Will-o'-wisps", text = "Wisps of lightning fight beside you; more each level.", classes = { "conjurer" }, aim = "custom", reach = 380, wait = 450, waitPerLevel = 40, icon = { spell = "SPELL_SUMMON_WILLOWISP" } },
    },
    weaponMost = 5,
    -- The passives, by number.
    passives = {
        { name = "Haste", text = "Your weapons ready 8% sooner.", most = 5 },
        { name = "Vitality", text = "15% more health.", most = 5 },
        { name = "Magnet", text = "Soul gems drawn from half again as far.", most = 5 },
        { name = "Recovery", text = "Health back over time.", most = 5 },
        { name = "Multishot", text = "Another arrow and ball; spells strike more foes.", most = 3 },
        { name = "Wisdom", text = "15% more from soul gems.", most = 5 },
    },
    -- The difficulties, by number: the tide's health and numbers times
    -- these, the minute elites begin and the traits they have more.
    difficulties = {
        { name = "Adventurer", about = "the Tide as it comes", health = 1.0, count = 1.0, eliteFrom = 3, moreTraits = 0 },
        {
            name = "Veteran",
            about = "a quarter more creatures, a quarter tougher, elites sooner",
            health = 1.25,
            count = 1.25,
            eliteFrom = 2,
            moreTraits = 0,
        },
        {
            name = "Nightmare",
            about = "half again as many creatures, tougher still, elites of more traits",
            health = 1.6,
            count = 1.5,
            eliteFrom = 2,
            moreTraits = 1,
        },
        {
            name = "Oblivion",
            about = "the night at its worst: hordes, twice as hard, elites from the first minute",
            health = 2.2,
            count = 1.75,
            eliteFrom = 1,
            moreTraits = 1,
        },
    },
    -- The tide's creature sets: most of it, those joining as it goes on,
    -- the waves' and those sent in groups.
    creatures = {
        crypt = {
            low = { "Zombie", "Bat" },
            mid = { "Skeleton", "Ghost", "VileZombie", "Swordsman" },
            hard = { "SkeletonLord", "Lich", "Shade", "Horrendous" },
            special = { "Mimic", "Wizard", "WillOWisp" },
        },
        dungeon = {
            low = { "Zombie", "GiantLeech", "SmallSpider", "Bat" },
            mid = { "Skeleton", "Spider", "Ghost", "Swordsman" },
            hard = { "SkeletonLord", "Troll", "OgreBrute", "Shade" },
            special = { "Beholder", "Mimic", "Wizard", "AlbinoSpider" },
        },
        castle = {
            low = { "Zombie", "Bat", "Imp" },
            mid = { "Skeleton", "Archer", "Swordsman", "GruntAxe" },
            hard = { "SkeletonLord", "OgreBrute", "MechanicalGolem", "FlyingGolem" },
            special = { "Wizard", "WizardGreen", "Mimic", "EvilCherub" },
        },
        cave = {
            low = { "Bat", "SmallSpider", "GiantLeech" },
            mid = { "Spider", "Scorpion", "GruntAxe", "SpittingSpider" },
            hard = { "OgreBrute", "StoneGolem", "OgreWarlord", "Horrendous" },
            special = { "Beholder", "AlbinoSpider", "UrchinShaman", "Mimic" },
        },
        wild = {
            low = { "Wolf", "Bat", "Wasp", "SmallSpider" },
            mid = { "BlackWolf", "Bear", "Spider", "Urchin", "Scorpion" },
            hard = { "WhiteWolf", "BlackBear", "Troll", "OgreBrute" },
            special = { "UrchinShaman", "EvilCherub", "WillOWisp", "WizardGreen" },
        },
        swamp = {
            low = { "GiantLeech", "Wasp", "Zombie", "SmallSpider" },
            mid = { "Spider", "SpittingSpider", "VileZombie", "Ghost" },
            hard = { "Troll", "AlbinoSpider", "Horrendous", "Shade" },
            special = { "WillOWisp", "UrchinShaman", "WizardGreen", "Mimic" },
        },
        ice = {
            low = { "Wolf", "Bat" },
            mid = { "WhiteWolf", "Urchin", "Ghost", "BlackWolf" },
            hard = { "StoneGolem", "Troll", "OgreWarlord", "Shade" },
            special = { "WizardWhite", "WillOWisp", "UrchinShaman", "EvilCherub" },
        },
        lava = {
            low = { "Imp", "Bat" },
            mid = { "EmberDemon", "Scorpion", "EvilCherub" },
            hard = { "MeleeDemon", "Demon", "Horrendous" },
            special = { "Wizard", "Beholder", "WillOWisp" },
        },
        sand = {
            low = { "SmallSpider", "Wasp", "Urchin" },
            mid = { "Scorpion", "Spider", "Archer", "GruntAxe" },
            hard = { "OgreBrute", "Troll", "Horrendous", "OgreWarlord" },
            special = { "Mimic", "UrchinShaman", "EvilCherub", "Beholder" },
        },
    },
    -- Each biome's creature set; any other biome's.
    biomeCreatures = {
        Crypt = "crypt",
        Castle = "castle",
        Cave = "cave",
        Mines = "cave",
        Forest = "wild",
        Grasslands = "wild",
        Swamp = "swamp",
        Ice = "ice",
        Lava = "lava",
        Desert = "sand",
        Beach = "sand",
    },
    otherBiomeCreatures = "dungeon",
    -- The pickups, by kind: what each does, the item shown, the line told,
    -- how often it drops and the spell whose sound it makes.
    pickups = {
        { effect = "heal", type = "RedPotion", says = "A healing potion: much of your health back.", weight = 14, sound = "SPELL_LESSER_HEAL" },
        { effect = "meat", type = "Meat", says = "Meat: a little health back.", weight = 14, sound = "SPELL_LESSER_HEAL" },
        { effect = "cure", type = "CurePoisonPotion", says = "A cure: the poison gone, some health back.", weight = 4, sound = "SPELL_CURE_POISON" },
        { effect = "haste", type = "HastePotion", says = "Haste: you're swift a while.", weight = 6, sound = "SPELL_HASTE" },
        { effect = "shield", type = "ShieldPotion", says = "A force field about you.", weight = 5, sound = "SPELL_SHIELD" },
        { effect = "vampire", type = "VampirismPotion", says = "Vampirism: your blows heal you a while.", weight = 4, sound = "SPELL_VAMPIRISM" },
        { effect = "invisible", type = "InvisibilityPotion", says = "Invisible: the tide loses sight of you a while.", weight = 3, sound = "SPELL_INVISIBILITY" },
        { effect = "invulnerable", type = "InvulnerabilityPotion", says = "Invulnerable, a few seconds!", weight = 2, sound = "SPELL_INVULNERABILITY" },
        { effect = "arcane", type = "BluePotion", says = "An arcane draught: every weapon ready at once.", weight = 4, sound = "SPELL_RESTORE_MANA" },
        { effect = "magnet", type = "AmuletOfClarity", says = "The soul gems of the whole night drawn to you!", weight = 2, sound = "SPELL_PULL" },
        { effect = "bomb", type = "AmuletofCombat", says = "An amulet of war: the tide about you blasted!", weight = 2, sound = "SPELL_METEOR" },
        { effect = "freeze", type = "CrystalBall", says = "A crystal of ice: the tide about you frozen!", weight = 2, sound = "SPELL_FREEZE" },
        { effect = "fear", type = "AmuletofManipulation", says = "An amulet of dread: the tide about you flees!", weight = 2, sound = "SPELL_FEAR" },
        { effect = "ruby", type = "Ruby", says = "A ruby: its light becomes yours (XP).", weight = 8, sound = "SPELL_DETECT_MAGIC" },
        { effect = "emerald", type = "Emerald", says = "An emerald: its light becomes yours (more XP).", weight = 4, sound = "SPELL_DETECT_MAGIC" },
        { effect = "diamond", type = "Diamond", says = "A diamond: its light becomes yours (much XP).", weight = 2, sound = "SPELL_DETECT_MAGIC" },
    },
    -- The revive shrine: its thing type, and how near a player must come.
    shrine = { type = "SoulGate", reach = 45 },
    -- The lobby's distances (how near a sign speaks, the board tells, the
    -- gate begins the run) and frames (between a sign's speeches; a player
    -- asked the difficulty at the gate may stand unanswered).
    lobby = { signNear = 60, signEvery = 150, boardNear = 100, gateNear = 40, askWait = 450 },
    -- What the director finds on the lobby.
    things = { signs = { "Sign1", "Sign2" }, portal = "GauntletExitA", board = "SignShop01" },
    -- Soul gems on the ground: drawn within reach (Magnet adds half again),
    -- taken within take; a drawn gem's step; its life in frames; the most.
    gems = { reach = 70, magnet = 0.5, take = 18, base = 6, jitter = 4, pull = 200, near = 20, life = 3600, most = 150 },
    -- Pickups lying out: taken within touch; life in frames; the most.
    pickupField = { touch = 30, life = 1800, most = 25 },
    -- Frames.
    timers = { glow = 60, body = 90, openChest = 600, ended = 300, passives = 15, charms = 15, offer = 300 },
    -- The arena's scenery made walk-through as a stage begins.
    scenery = {
        classes = "IMMOBILE+OBSTACLE",
        working = "MISSILE+MONSTER+PLAYER+FOOD+EXIT+KEY+DOOR+TRIGGER+WAND+READABLE+WEAPON+ARMOR+TREASURE+FLAG",
        collides = { "", "DefaultCollide", "NoCollide" },
        collidePrefix = "AudioEventCollide",
    },
    -- Taken from a player each frame of a run.
    disarm = "WEAPON+WAND",
    -- The elites' chests, one drawn for each.
    chests = { "CryptChest1", "CryptChest2", "CryptChest3", "CryptChest4" },
    -- The night's guardian by biome; any other biome's.
    guardians = {
        Crypt = "LichLord",
        Castle = "MechanicalGolem",
        Cave = "OgreWarlord",
        Mines = "OgreWarlord",
        Desert = "OgreWarlord",
        Beach = "OgreWarlord",
        Swamp = "Horrendous",
        Dungeon = "Horrendous",
        Ice = "StoneGolem",
        Lava = "Demon",
    },
    otherGuardian = "Troll",
    -- The lobby's signs, west to east.
    rules = {
        "Welcome to the Zavede Zire: hold out in an open arena against an endless tide, more and worse every minute.",
        "To begin, step into the glowing gate in the north-west wall. Everyone here comes along; the way closes behind.",
        "How hard: say ?difficulty adventurer, veteran, nightmare or oblivion here before you begin (QoR SDL asks at the gate).",
        "You only walk: your weapons fire by themselves. You start with your class's; more come as you level.",
        "The slain drop soul gems: walk near to draw them in. Each level, say 1, 2 or 3 in chat to pick an upgrade.",
        "No extra lives: a fallen friend comes back at a revive shrine. At dawn the night's guardian comes: slay it and the tide carries you on to a new land, harder each time, till it takes you all.",
        "Playable on the stock client; the arena's map downloads by itself. Old ZUD_ map folders are safe to delete.",
    },
    -- Every line the Tide tells, by key.
    text = {
        listedLobby = "Zavede Zire",
        listedRun = "Tide {minutes}m",
        arenaTitle = "Zavede Zire",
        lobbyTitle = "Zavede Zire Lobby",
        mapAuthor = "Zavede Zire",
        difficultyIs = "The difficulty is {difficulty} ({about}). In the lobby say ?difficulty adventurer, veteran, nightmare or oblivion.",
        difficultyLocked = "The difficulty is chosen in the lobby; this run stays {difficulty}.",
        setsDifficulty = "{player} sets the difficulty: {difficulty} ({about}).",
        coming = "The tide is coming ({difficulty})! The way closes behind you.",
        risesStage = "Stage {stage}: the tide follows you into {land}, harder still ({difficulty}): ",
        rises = "The Zavede Zire rises in {land} ({difficulty}): ",
        darkLand = "the dark",
        goalDawn = "{where}survive till dawn ({dawn}), or slay the night's guardian when it comes ({guardian}).",
        goalGuardian = "{where}hold out till the night's guardian comes ({guardian}), then slay it to go on.",
        firstWeapon = "Your {weapon} fires by itself: walk. Soul gems from the slain level you up; say 1-3 to pick.",
        backInFight = "You're back in the fight: press Continue to close the Game Over window.",
        risesAgain = "{player} rises again in the new land.",
        tideTakes = "The tide takes {player}.",
        shrineRises = "A revive shrine rises! Touch it to bring back the fallen.",
        shrineBrings = "{player} is brought back by the shrine!",
        minuteDawn = "{clock}: the tide grows. {left} till dawn.",
        minuteGuardian = "{clock}: the night's guardian still stands. Slay it!",
        specialOne = "Something stirs: {creature} joins the tide!",
        specialMany = "Something stirs: {creature} join the tide!",
        wave = "The tide swells: {creature} come!",
        elite = "An elite {creature} leads them: slay it for its chest!",
        guardianComesDawn = "The night's guardian comes: a {guardian}! Slay it and dawn breaks at once.",
        guardianComes = "The night's guardian comes: a {guardian}! Slay it and the tide carries you on.",
        guardianFallsStage = "The {guardian} falls! The tide breaks for now: in {seconds} s it carries you on to stage {next}, a new land and harder. Take up what lies about!",
        wardingDrop = "A warded {item} lies there: worn, it shields you.",
        repulsionDrop = "A repelling {item} lies there: worn, it throws the tide back.",
        chestOpened = "{player} opens the elite's chest: a free upgrade!",
        offerTitle = "Level {level}! Say 1-{count}:",
        offerItem = "  {number}) {pick}",
        pickHeal = "Heal",
        pickNew = "{name} (new)",
        pickLevel = "{name} {level}",
        pickedForYou = "(The first was picked for you.)",
        youTake = "You take {what}.",
        healTaken = "a heal",
        me = "Level {level} ({xp}/{need}), {kills} slain: {kit}",
        kitItem = "{name} {level}",
        listSeparator = ", ",
        endGuardianDawn = "The {guardian} falls! Dawn breaks at once: the tide falls back at {clock}.",
        endDawn = "Dawn breaks! The tide falls back: you survived {clock}.",
        endLostStage = "The tide has taken everyone, in stage {stage} at {clock} ({total} in all).",
        endLost = "The tide has taken everyone, at {clock}.",
        results = "{elites} slain; {before}the night's guardian {fate}.",
        eliteOne = "{count} elite",
        eliteMany = "{count} elites",
        beforeOne = "stage {stage} reached, {count} guardian slain before; ",
        beforeMany = "stage {stage} reached, {count} guardians slain before; ",
        fateNeverCame = "never came",
        fateSlain = "slain ({guardian})",
        fateStanding = "still standing ({guardian})",
        runnerLine = "{player}: level {level}, {kills} slain ({kit})",
        boardPlace = "A run for the board: number {place} of the tide's best!",
        boardEmpty = "The Tide's best: no runs on record yet. Be the first!",
        boardTitle = "The Tide's best runs:",
        boardLine = "{place}. {run}",
        recordLine = "{outcome}{on}: {members}{more}; {kills} slain{biome}{date}",
        recordGuardian = "Guardian slain at {clock}",
        recordDawn = "Dawn ({clock})",
        recordStage = "Stage {stage}, fell at {clock}",
        recordFell = "Fell at {clock}",
        recordOn = " on {difficulty}",
        recordMember = "{name} ({class} {level})",
        recordMore = " and {count} more",
        recordBiome = ", {biome}",
        recordDate = ", {date}",
    },
}

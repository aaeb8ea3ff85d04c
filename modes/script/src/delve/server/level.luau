-- A level's beginning and its frame, and the campfire's offers and picks.
-- Elites, the altar, the shrine and the blessings kept.
local data = require("data")
local told = require("told")
local words = require("words")

local M = {}

-- The most spells one fire offers: each is picked by a single digit.
local MOST_OFFERED = 9

local function spellName(spell: number): string
    local title = owner.spellTitle(spell)
    return title or words.line("spellUnknown", { id = spell })
end

-- A player comes up to the fire (1), walks off (2) or its spells change
-- there (4): the offer is every spell it knows below level 5, once a level.
function M.atCampfire(kind: number, peer: number, unit: number, ownClient: boolean?)
    if kind == 2 then
        if owner.campfireOffer(unit) then
            owner.setCampfireOffer(unit, peer, nil)
        end
        return
    end
    if (kind ~= 1 and kind ~= 4) or owner.healed(unit) then
        return
    end
    local levels = qor.spells(unit)
    local offer = {}
    for spell = 1, #levels do
        local level = levels[spell]
        if level > 0 and level < 5 and #offer < MOST_OFFERED then
            offer[#offer + 1] = { spell = spell, level = level }
        end
    end
    if #offer == 0 then
        if owner.campfireOffer(unit) then
            owner.setCampfireOffer(unit, peer, nil)
        end
        if kind == 1 then
            qor.tell(unit, data.text.fireNothing)
        end
        return
    end
    owner.setCampfireOffer(unit, peer, offer)
    if not ownClient then
        -- A stock client reads its offer and answers by chat.
        qor.tell(unit, data.text.fireOffer)
        local items = {}
        for i, o in offer do
            items[i] = words.line("fireItem", { number = i, spell = spellName(o.spell), level = o.level, next = o.level + 1 })
        end
        qor.tell(unit, table.concat(items, data.text.fireGap))
    end
end

-- A pick at the fire: only an offered spell, raised once; the offer goes,
-- the player is done with this fire, and everyone hears of it.
function M.campfireUpgrade(peer: number, unit: number, name: string?, spell: number): boolean
    local offer = owner.campfireOffer(unit)
    if not offer then
        return false
    end
    local offered = false
    for _, o in offer do
        offered = offered or o.spell == spell
    end
    if not offered or not qor.raiseSpell(unit, spell) then
        return false
    end
    owner.setCampfireOffer(unit, peer, nil)
    owner.heal(unit)
    owner.celebrate(unit)
    qor.textToAll(words.line("fireRises", {
        player = name or data.text.someone,
        spell = spellName(spell),
        level = qor.spellLevel(unit, spell),
    }))
    return true
end

-- The level being played: what its beginning was told.
local now = { seed = 0, serial = 0, gates = 0 }

local function stream(seed: number)
    local x = seed % 2147483647
    if x <= 0 then
        x += 2147483646
    end
    return function(n: number): number
        x = (x * 16807) % 2147483647
        return x % n
    end
end

-- Foes are tougher from the second difficulty on: a quarter more health a
-- step.
function M.toughens(difficulty: number?): number
    return if (difficulty or 0) > 0 then 1 else 0
end

function M.health(difficulty: number?, most: number?): number
    return (most or 0) * (1 + 0.25 * (difficulty or 0))
end

-- From Nightmare on, a fight has an elite among its foes.
function M.elites(foes: number?, difficulty: number?, depth: number?, fight: number?)
    foes, difficulty, depth = foes or 0, difficulty or 0, depth or 1
    if foes < 1 or difficulty < 2 or fight ~= 1 then
        return {}
    end
    local next = stream(now.seed + now.serial * 31 + depth)
    return { { foe = next(foes) + 1, traits = { next(#data.traits) } } }
end

function M.levelBegun(gates: number?)
    now.gates = gates or 0
end

function M.beginLevel(seed: number?, serial: number?)
    now.seed, now.serial = seed or 0, serial or 0
end

-- One creature in four carries loot.
function M.carriers(n: number?)
    local next = stream(now.seed + now.serial * 7 + 1)
    local out = {}
    for i = 1, n or 0 do
        out[i] = if next(4) == 0 then 1 else 0
    end
    return out
end

function M.keepers(n: number?)
    local out = {}
    for i = 1, n or 0 do
        out[i] = data.shopkeepers[(i - 1) % #data.shopkeepers + 1]
    end
    return out
end

-- What each barrel holds: half nothing, then loot, a creature or a gem.
function M.barrels(n: number?)
    local next = stream(now.seed + now.serial * 11 + 2)
    local out = {}
    for i = 1, n or 0 do
        local d = next(10)
        out[i] = if d < 5 then 0 elseif d < 7 then 1 elseif d < 9 then 3 else 2
    end
    return out
end

-- The level's line to each of the party, the swift gold paid, and a new
-- deepest delve told once a run; true when it was told.
function M.levelTold(t)
    local line = told.levelLine()
    for _, unit in t.party do
        qor.tell(unit, line)
        if (t.swiftGold or 0) > 0 then
            qor.setGold(unit, qor.gold(unit) + t.swiftGold, true)
        end
    end
    if (t.swiftGold or 0) > 0 then
        qor.textToAll(words.line("swiftDone", { gold = t.swiftGold }))
    end
    if (t.objective or 0) ~= 0 then
        local text = told.objectiveText(t.objective, t.quarry, t.seconds)
        for _, unit in t.party do
            qor.tell(unit, words.line("bonus", { objective = text }))
        end
    end
    local depth = owner.run().depth
    if not t.toldBest and (t.best or 0) > 0 and depth > t.best then
        qor.textToAll(words.line("newDeepest", { depth = depth, best = t.best }))
        return true
    end
    return false
end

function M.partyFallen()
    qor.textToAll(words.line("partyFallen", { depth = owner.run().depth }))
end

-- The reward at each one's feet.
function M.objectiveDone(units, kind: number?, quarry: string?, seconds: number?)
    qor.textToAll(words.line("bonusDone", { objective = told.objectiveText(kind, quarry, seconds) }))
    local stage = math.max(qor.questStage(), 1) + 1
    for _, unit in units or {} do
        local x, y = qor.position(unit)
        if x then
            qor.rewardAt(x, y, stage)
        end
    end
end

function M.purgeHalf(left: number?)
    qor.textToAll(words.line("purgeHalf", { left = left or 0 }))
end

function M.tooSlow()
    qor.textToAll(data.text.tooSlow)
end

function M.sealBroken(seal: number?, x: number?, y: number?, done: number?, of: number?, name: string?)
    qor.textToAll(words.line("sealBroken", { player = name or data.text.someone, done = done or 0, of = of or 0 }))
end

function M.gateSign(gate: number?, sign: number?)
    if sign and sign ~= 0 then
        qor.unitSay(sign, told.gateLine(gate or 0), 150)
    end
end

function M.gateTaken(gate: number?, name: string?)
    local key = if gate == 1 then "takesRight" else "takesLeft"
    qor.textToAll(words.line(key, { player = name or data.text.someone, where = told.gateWhere(gate or 0) }))
end

function M.guardianFell(gates: number?)
    if (gates or 0) > 0 then
        qor.textToAll(data.text.guardianFalls)
    end
end

-- The scorching air bites each player it reaches.
function M.heat(units)
    for _, unit in units or {} do
        qor.damage(unit, nil, data.heat.damage, 1)
    end
end

-- What broken barrels held comes out where they stood.
function M.barrelsBroken(broken)
    local depth = owner.run().depth
    local tier = data.tiers[math.min(#data.tiers, (depth - 1) // 6 + 1)]
    local next = stream(now.seed + now.serial * 13 + #broken)
    for _, b in broken or {} do
        if b.holds == 1 then
            qor.rewardAt(b.x, b.y, math.max(qor.questStage(), 1))
        elseif b.holds == 2 then
            qor.create(tier[next(#tier) + 1], b.x, b.y)
        elseif b.holds == 3 then
            qor.create(data.barrelGems[next(#data.barrelGems) + 1], b.x, b.y)
        end
    end
end

-- The lobby's book shows every ability, caster's spell and creature of the
-- guide, and the bars keep what was put on them there. On the way into a
-- run each of those the player does not hold is taken back, so that the
-- bars hold only what the book holds (the revokes are owed here and sent by
-- sendRevokes). Only what that book showed is told: a client keeps a
-- limited number of such notices until its bars have read them.
local REVOKE_SPELL, REVOKE_ABILITY, REVOKE_CREATURE = 0x11, 0x12, 0x13
local ABILITIES, SPELLS, CREATURES = 5, 136, 36
local CASTERS = 0x7000000 -- the common, the wizard's and the conjurer's marks
local UNLISTED = 0x17000 -- a spell of a group, and the groups themselves
local GLYPH, UNSEEN_CREATURE = 34, 5

local function inLobbyBook(spell: number): boolean
    local info = if spell ~= GLYPH then qor.spellInfo(spell) else nil
    return info ~= nil and bit32.band(info.flags, CASTERS) ~= 0 and bit32.band(info.flags, UNLISTED) == 0
end

function M.clearBar(unit: number?, name: string?, fights: boolean?, casts: boolean?, guide: boolean?)
    if not unit or not name then
        return
    end
    if fights then
        for ability = 1, ABILITIES do
            if qor.abilityLevel(unit, ability) == 0 then
                qor.revoke(name, REVOKE_ABILITY, ability)
            end
        end
    end
    if casts then
        local levels = qor.spells(unit)
        for spell = 1, SPELLS do
            if levels[spell] == 0 and inLobbyBook(spell) then
                qor.revoke(name, REVOKE_SPELL, spell)
            end
        end
    end
    if guide then
        local known = qor.fieldGuide(unit)
        for creature = 1, CREATURES do
            if creature ~= UNSEEN_CREATURE and not known[creature] then
                qor.revoke(name, REVOKE_CREATURE, creature)
            end
        end
    end
end

-- The fallen party loses its things, gold and spells, keeps its class's
-- first spells, and goes back to the lobby.
function M.wipe(players, lobby: string?)
    for _, p in players or {} do
        for _, item in qor.inventory(p.unit) do
            qor.delete(item.id)
        end
        qor.setGold(p.unit, 0, true)
        qor.clearBook(p.unit)
        for _, spell in p.first or {} do
            qor.grantSpell(p.unit, spell, 1)
        end
        qor.setGameOverAt(p.unit, 0)
    end
    qor.textToAll(data.text.wiped)
    qor.exitTo(lobby or "DEL_LOB.map")
end

-- An elite: its traits put on through the toolbox (swift, vampiric and
-- reflective as enchantments for good, tough as half more health; the
-- engine heals the regenerating), its line, and the most health it keeps.
local TRAIT_ENCHANTMENTS = { [0] = "ENCHANT_HASTED", [1] = "ENCHANT_VAMPIRISM", [2] = "ENCHANT_REFLECTIVE_SHIELD" }

function M.makeElite(unit: number, kind: string?, most: number?, traits)
    most = most or 0
    local names = {}
    for _, t in traits or {} do
        local enchantment = TRAIT_ENCHANTMENTS[t]
        if enchantment then
            qor.enchant(unit, enchantment, 0)
        elseif t == 3 then
            most = math.min(65535, math.floor(most * 1.5))
            qor.setHealth(unit, most, most)
        end
        names[#names + 1] = data.traits[t + 1] or "strange"
    end
    return words.line("elite", { creature = words.spaced(kind or ""), traits = words.list(names) }), most
end

-- Blessing numbers and what a player may take: Wisdom only a caster.
local VIGOR, WISDOM, MIGHT, RENEWAL, FORTUNE = 0, 1, 2, 6, 7
local KEPT = { [3] = { "ENCHANT_HASTED" }, [4] = { "ENCHANT_VAMPIRISM" }, [5] = { "ENCHANT_PROTECT_FROM_FIRE", "ENCHANT_PROTECT_FROM_ELECTRICITY", "ENCHANT_PROTECT_FROM_POISON" } }

local function nameDraw(name: string): number
    local h = 0
    for i = 1, #name do
        h = (h * 31 + string.byte(name, i)) % 2147483647
    end
    return h
end

-- A player comes up to the altar (1) or walks off (2): three of the eight
-- drawn for it from the seed, the level and its name, once an altar.
function M.atAltar(kind: number, peer: number, unit: number, name: string?, ownClient: boolean?, casts: boolean?, fights: boolean?, seed: number?, serial: number?)
    if kind == 2 then
        if owner.hasBlessingOffer(unit) then
            owner.setBlessingOffer(unit, peer, nil)
        end
        return
    end
    if kind ~= 1 or owner.healed(unit) or not name then
        return
    end
    local held = owner.blessingsHeld(name)
    local may = {}
    for b = 0, #data.blessings - 1 do
        if b ~= WISDOM or casts then
            may[#may + 1] = b
        end
    end
    local next = stream((seed or 0) * 13 + (serial or 0) * 101 + nameDraw(name))
    local offer = {}
    for _ = 1, math.min(3, #may) do
        local b = table.remove(may, next(#may) + 1)
        offer[#offer + 1] = { blessing = b, held = held[b + 1] or 0 }
    end
    owner.setBlessingOffer(unit, peer, offer)
    if not ownClient then
        qor.tell(unit, data.text.altarOffer)
        local items = {}
        for i, o in offer do
            local b = data.blessings[o.blessing + 1]
            local line = words.line("altarItem", { number = i, name = b.name, text = b.text })
            if o.held == 1 then
                line ..= words.line("altarHeldOne", { count = o.held })
            elseif o.held > 1 then
                line ..= words.line("altarHeldMany", { count = o.held })
            end
            items[i] = line
        end
        qor.tell(unit, table.concat(items, data.text.fireGap))
    end
end

function M.blessed(name: string?, blessing: number?)
    local b = data.blessings[(blessing or 0) + 1]
    if b then
        qor.textToAll(words.line("blessed", { player = name or data.text.someone, name = b.name, text = b.text }))
    end
end

-- A shrine's waters: full health and mana, once a level.
function M.shrine(unit: number, name: string?)
    owner.heal(unit)
    qor.heal(unit, 65535)
    local _, most = qor.mana(unit)
    qor.setMana(unit, most, most)
    qor.sound(unit, "RestoreHealth")
    qor.textToAll(words.line("shrine", { player = name or data.text.someone }))
end

-- What the blessings raised, by player name: the numbers the game gave
-- (the base) and those they were raised to.
local raised: { [string]: { [string]: number } } = {}

local function rebase(kept, key: string, now: number): number
    -- A number the game changed since it was raised is the new base.
    if kept[key .. "To"] ~= now then
        kept[key] = now
    end
    return kept[key]
end

function M.blessingKept(kind: number, unit: number, name: string, health: number, most: number, mana: number, mostMana: number, strength: number)
    local held = owner.blessingsHeld(name)
    if kind == 5 then
        local kept = raised[name] or {}
        raised[name] = kept
        local baseHealth = rebase(kept, "health", most)
        local toHealth = math.min(65535, math.floor(baseHealth * (1 + 0.25 * held[VIGOR + 1])))
        if toHealth ~= most then
            qor.setPlayerHealth(unit, if health >= most then toHealth else math.min(health, toHealth), toHealth)
        end
        kept.healthTo = toHealth
        local baseMana = rebase(kept, "mana", mostMana)
        local toMana = math.min(65535, math.floor(baseMana * (1 + 0.25 * held[WISDOM + 1])))
        if toMana ~= mostMana then
            qor.setMana(unit, if mana >= mostMana then toMana else math.min(mana, toMana), toMana)
        end
        kept.manaTo = toMana
        local baseStrength = rebase(kept, "strength", strength)
        local toStrength = math.floor(baseStrength * (1 + 0.25 * held[MIGHT + 1]))
        if toStrength ~= strength then
            qor.setStrength(unit, toStrength)
        end
        kept.strengthTo = toStrength
    elseif kind == 6 and held[RENEWAL + 1] > 0 then
        qor.heal(unit, math.min(65535, math.max(1, math.floor(most / 40)) * held[RENEWAL + 1]))
        if mostMana > 0 then
            qor.setMana(unit, math.min(mostMana, mana + math.max(1, math.floor(mostMana / 40)) * held[RENEWAL + 1]), mostMana)
        end
    elseif kind == 7 and held[FORTUNE + 1] > 0 then
        local gold = 25 * held[FORTUNE + 1] * math.max(1, now.serial % 100)
        gold = math.min(gold, 500 * held[FORTUNE + 1])
        qor.setGold(unit, qor.gold(unit) + gold)
        qor.tell(unit, words.line("fortune", { gold = gold }))
    end
end

-- The run's end: raised numbers put back, kept enchantments taken off.
function M.unbless(players)
    for _, p in players or {} do
        local kept = raised[p.name]
        if kept then
            if kept.health then
                -- The health itself is not told here: a living player is
                -- left whole at its base, a fallen one at none.
                qor.setPlayerHealth(p.unit, if qor.living(p.unit) then kept.health else 0, kept.health)
            end
            if kept.mana and kept.manaTo then
                local mana = qor.mana(p.unit)
                qor.setMana(p.unit, math.min(mana, kept.mana), kept.mana)
            end
            if kept.strength then
                qor.setStrength(p.unit, kept.strength)
            end
        end
        for _, list in KEPT do
            for _, e in list do
                if qor.enchanted(p.unit, e) and qor.enchantTime(p.unit, e) == 0 then
                    qor.enchant(p.unit, e, -1)
                end
            end
        end
    end
    raised = {}
end

return M

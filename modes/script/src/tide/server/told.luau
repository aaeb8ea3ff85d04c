-- What everyone is told as the run goes.
local data = require("data")
local util = require("util")

local M = {}

local fill, clock = util.fill, util.clock

local function difficultyRow(difficulty: number)
    return data.difficulties[difficulty + 1] or data.difficulties[1]
end

local function tellAll(text: string)
    owner.announce(text)
end

function M.coming(difficulty: number)
    tellAll(fill(data.text.coming, { difficulty = difficultyRow(difficulty).name }))
end

function M.setsDifficulty(player: string, difficulty: number)
    local row = difficultyRow(difficulty)
    tellAll(fill(data.text.setsDifficulty, { player = player, difficulty = row.name, about = row.about }))
end

-- A stage begun: where, then the goal.
function M.rises(stage: number, land: string, difficulty: number, dawnWins: boolean, dawn: number, guardian: number)
    local fields = { stage = stage, land = if land == "" then data.text.darkLand else land, difficulty = difficultyRow(difficulty).name }
    local where = fill(if stage > 1 then data.text.risesStage else data.text.rises, fields)
    if util.on(dawnWins) then
        tellAll(fill(data.text.goalDawn, { where = where, dawn = clock(dawn), guardian = clock(guardian) }))
    else
        tellAll(fill(data.text.goalGuardian, { where = where, guardian = clock(guardian) }))
    end
end

-- Each minute of a stage.
function M.minute(minute: number, seconds: number, dawn: number, guardianSlain: boolean)
    if seconds < dawn then
        tellAll(fill(data.text.minuteDawn, { clock = clock(minute * 60), left = clock(dawn - seconds) }))
    elseif not util.on(guardianSlain) then
        tellAll(fill(data.text.minuteGuardian, { clock = clock(minute * 60) }))
    end
end

function M.taken(player: string)
    tellAll(fill(data.text.tideTakes, { player = player }))
end

function M.pickedForYou(unit: number)
    qor.tell(unit, data.text.pickedForYou)
end

local function weaponName(kind: number): string
    local row = data.weapons[kind + 1]
    return if row then row.name else ""
end

local function kitLine(kit): string
    local items = {}
    for _, w in kit do
        table.insert(items, fill(data.text.kitItem, { name = weaponName(w.kind), level = w.level }))
    end
    return table.concat(items, data.text.listSeparator)
end

-- How the run ended, its results and a line per runner, told to everyone.
function M.ended(won: boolean, guardianSlain: boolean, guardianCame: boolean, guardian: string, seconds: number, stage: number, total: number, elites: number, runners)
    local t = data.text
    local at = clock(seconds)
    if util.on(won) and util.on(guardianSlain) then
        tellAll(fill(t.endGuardianDawn, { guardian = guardian, clock = at }))
    elseif util.on(won) then
        tellAll(fill(t.endDawn, { clock = at }))
    elseif stage > 1 then
        tellAll(fill(t.endLostStage, { stage = stage, clock = at, total = clock(total) }))
    else
        tellAll(fill(t.endLost, { clock = at }))
    end
    local eliteLine = fill(if elites == 1 then t.eliteOne else t.eliteMany, { count = elites })
    local before = ""
    if stage > 1 then
        before = fill(if stage - 1 == 1 then t.beforeOne else t.beforeMany, { stage = stage, count = stage - 1 })
    end
    local fate = t.fateNeverCame
    if util.on(guardianCame) then
        fate = fill(if util.on(guardianSlain) then t.fateSlain else t.fateStanding, { guardian = guardian })
    end
    tellAll(fill(t.results, { elites = eliteLine, before = before, fate = fate }))
    for _, r in runners do
        tellAll(fill(t.runnerLine, { player = r.name, level = r.level, kills = r.kills, kit = kitLine(r.kit) }))
    end
end

-- A stored record's line, as the board and the records commands show it.
function M.record(r): string
    local t = data.text
    local at = clock(math.max(0, r.seconds))
    local outcome
    if r.outcome == 2 then
        outcome = fill(t.recordGuardian, { clock = at })
    elseif r.outcome == 1 then
        outcome = fill(t.recordDawn, { clock = at })
    elseif r.stage > 1 then
        outcome = fill(t.recordStage, { stage = r.stage, clock = at })
    else
        outcome = fill(t.recordFell, { clock = at })
    end
    local on = ""
    if r.difficulty ~= "" and r.difficulty ~= data.difficulties[1].name then
        on = fill(t.recordOn, { difficulty = string.sub(r.difficulty, 1, 12) })
    end
    local members = {}
    for i = 1, math.min(4, #r.party) do
        local m = r.party[i]
        table.insert(members, fill(t.recordMember, { name = string.sub(m.name, 1, 20), class = m.class, level = m.level }))
    end
    local more = if #r.party > 4 then fill(t.recordMore, { count = #r.party - 4 }) else ""
    local biome = if r.biome ~= "" then fill(t.recordBiome, { biome = string.sub(r.biome, 1, 20) }) else ""
    local date = if r.date ~= "" then fill(t.recordDate, { date = string.sub(r.date, 1, 10) }) else ""
    return fill(t.recordLine, {
        outcome = outcome,
        on = on,
        members = table.concat(members, t.listSeparator),
        more = more,
        kills = r.kills,
        biome = biome,
        date = date,
    })
end

-- The survivors cannot be hurt while they read the results.
function M.keptSafe(units: { number })
    for _, unit in units do
        qor.enchant(unit, "ENCHANT_INVULNERABLE", 330, 1)
    end
end

return M

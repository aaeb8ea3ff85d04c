-- The run: the damage curve, the guardian's time, a unit made ready, a
-- player back in a new stage, an elite's chest, the run's record and its
-- place on the board.
local data = require("data")
local rules = require("rules")
local util = require("util")

local M = {}

local float = rules.float
local DAMAGE_START = float(0.15)
local DAMAGE_LINEAR = float(0.65)
local DAMAGE_SQUARED = float(0.2)
local DAMAGE_PER_STAGE = float(0.2)

-- How hard the tide hits: 15% as a stage begins, the whole by dawn in the
-- first stage, a fifth more each stage past it, four times at most.
function M.stageDamage(seconds: number, winSeconds: number, stage: number): number
    local f32 = qor.f32
    local night = math.min(1, f32(seconds / math.max(60, winSeconds)))
    local damage = f32(f32(DAMAGE_START + f32(DAMAGE_LINEAR * night)) + f32(f32(DAMAGE_SQUARED * night) * night))
    damage = f32(damage + f32(DAMAGE_PER_STAGE * math.max(0, stage - 1)))
    return math.min(4, damage)
end

-- The second the guardian comes.
function M.guardianAt(guardian: number, dawnWins: number, dawn: number): number
    if guardian ~= 0 then
        return guardian
    elseif dawnWins == 0 then
        return dawn
    elseif dawn >= 600 then
        return dawn - 120
    end
    return dawn * 3 // 4
end

-- A unit made ready for a stage: its book emptied, its first weapon given
-- in a new run.
function M.prepare(unit: number, class: number, stage: number)
    qor.clearBook(unit)
    local weapons = owner.kit()
    local fresh = #weapons == 0
    owner.setQuestLives(unit, if fresh then 0 else owner.lives())
    if fresh then
        owner.setWeapon(if class == 0 then 0 elseif class == 1 then 1 else 2, 1)
        weapons = owner.kit()
    end
    if stage == 1 and #weapons > 0 then
        local first = data.weapons[weapons[1].kind + 1]
        qor.tell(unit, util.fill(data.text.firstWeapon, { weapon = first and first.name or "" }))
    end
end

-- A player back in the fight in a new stage: 1 when back, 0 to be asked
-- again the next frame (the unit is being respawned).
function M.stageBack(unit: number, player: string): number
    if qor.gameOverAt(unit) ~= 0 then
        qor.tell(unit, data.text.backInFight)
    end
    qor.setGameOverAt(unit, 0)
    local thing = qor.object(unit)
    if not thing or not thing.alive then
        owner.respawn(unit)
        return 0
    end
    owner.backInRun(unit)
    if qor.status(unit) % 2 == 1 then
        qor.backIntoPlay(unit)
    end
    qor.heal(unit, thing.maxHealth)
    owner.announce(util.fill(data.text.risesAgain, { player = player }))
    return 1
end

-- An elite's chest opened: the unit of near nearest to it takes a free pick.
function M.chestOpened(x: number, y: number, near: { number })
    local f32 = qor.f32
    local opener, best = nil, nil
    for _, unit in near do
        local ux, uy = qor.position(unit)
        local dx, dy = f32(ux - x), f32(uy - y)
        local d = f32(f32(dx * dx) + f32(dy * dy))
        if best == nil or d < best then
            opener, best = unit, d
        end
    end
    if not opener then
        return
    end
    for _, name in owner.rewardChest(opener) do
        qor.sound(opener, 0x386)
        qor.textToAll(util.fill(data.text.chestOpened, { player = name }))
    end
end

-- The run's record: outcome 0 lost, 1 dawn, 2 the guardian slain; the party
-- best first (a higher level, then more kills; equals keep their order).
function M.record(won: boolean, guardianSlain: boolean, seconds: number, stage: number, winSeconds: number, biome: string, date: string, difficulty: number, party)
    local row = data.difficulties[difficulty + 1] or data.difficulties[1]
    local sorted = {}
    for _, member in party do
        local at = #sorted + 1
        while at > 1 do
            local before = sorted[at - 1]
            local ahead = member.level > before.level or (member.level == before.level and member.kills > before.kills)
            if not ahead then
                break
            end
            at -= 1
        end
        table.insert(sorted, at, member)
    end
    local outcome = 0
    if util.on(won) then
        outcome = if util.on(guardianSlain) then 2 else 1
    end
    return {
        outcome = outcome,
        seconds = seconds,
        stage = stage,
        minutes = winSeconds // 60,
        biome = biome,
        date = date,
        difficulty = row.name,
        party = sorted,
    }
end

-- The record's place among the best (from 0): the first ten are told.
function M.filed(place: number)
    if place >= 0 and place < 10 then
        qor.textToAll(util.fill(data.text.boardPlace, { place = place + 1 }))
    end
end

-- The guardian fell without dawn winning: the party is told and kept safe,
-- and carried on to the next stage after the delay (1 s at least).
function M.advance(frame: number, delay: number, stage: number, guardian: string, units: { number }): number
    delay = math.max(1, delay)
    qor.textToAll(util.fill(data.text.guardianFallsStage, { guardian = guardian, seconds = delay, next = stage + 1 }))
    for _, unit in units do
        qor.enchant(unit, "ENCHANT_INVULNERABLE", (delay + 3) * 30, 1)
    end
    return frame + delay * 30
end

return M

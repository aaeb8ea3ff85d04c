-- The tide's clock: when and where creatures come, how many, of which kind
-- and how tough, and the night's guardian. What it makes joins the
-- director's horde.
local data = require("data")
local rules = require("rules")
local util = require("util")

local M = {}

local FPS = 30
local float = util.float
local DEGREE_TENTH = util.DEGREE_TENTH
local MINUTE_GROWTH = float(0.2)
local QUEST_GROWTH = float(0.25)
local QUEST_GROWTH_SQUARED = float(0.015)
local PARTY_GROWTH = float(0.4)
local GUARDIAN_PARTY = float(3)
local ELITE_TRAITS = { "ENCHANT_HASTED", "ENCHANT_VAMPIRISM", "ENCHANT_REFLECTIVE_SHIELD" }

local options = { perView = 60, maxCreatures = 240, holdPerPlayer = 0, dawnWins = false, graceSeconds = 5 }
local nextWave, nextSpecial = 0, 0

local function pickOf(list)
    return list[owner.roll() % #list + 1]
end

local function clamp(v, low, high)
    return math.max(low, math.min(high, v))
end

local function creatureSet(biome)
    return data.creatures[data.biomeCreatures[biome] or data.otherBiomeCreatures]
end

-- A creature of that kind about (px, py), just out of a player's view, on open
-- ground; its health grown by the minute, the party and the difficulty.
-- now: {frame, seconds, party, health}. Nil after 8 tries.
local function spawnNear(now, kind: string, px: number, py: number, worth: number, rank: number): number?
    local f32 = qor.f32
    for _ = 1, 8 do
        local angle = f32((owner.roll() % 3600) * DEGREE_TENTH)
        local d = 420 + owner.roll() % 100
        local x = f32(px + f32(qor.cosf(angle) * d))
        local y = f32(py + f32(qor.sinf(angle) * d))
        if util.openGround(x, y) then
            local id = qor.create(kind, x, y)
            if not id then
                return nil
            end
            local ok, sight = pcall(qor.sightRange, id)
            if ok and type(sight) == "number" and sight < 450 then
                pcall(qor.sightRange, id, 450)
            end
            local most = 0
            local thing = qor.object(id)
            if thing and thing.maxHealth ~= 0 then
                local minute = math.floor(now.seconds / 60)
                local base = thing.maxHealth
                local times = 1
                if minute >= 2 then
                    times = f32(1 + f32(MINUTE_GROWTH * (minute - 1)))
                end
                if rank == 0 then
                    local info = qor.monsterInfo(kind)
                    if info and info.questHealth > 0 then
                        base = info.questHealth
                        times = f32(f32(1 + f32(QUEST_GROWTH * minute)) + f32(f32(QUEST_GROWTH_SQUARED * minute) * minute))
                    end
                end
                times = f32(times * f32(1 + f32(PARTY_GROWTH * math.max(0, now.party - 1))))
                times = f32(times * now.health)
                most = math.floor(clamp(f32(base * times), 1, 65535))
                qor.setHealth(id, most, most)
            end
            owner.addFoe(id, worth, now.frame + 20 + id % 16, most, rank)
            return id
        end
    end
    return nil
end

-- The first traits of Hasted, Vampirism and the reflective shield for good,
-- and the most health times healthTimes.
local function makeElite(id: number, traits: number, healthTimes: number)
    for i = 1, clamp(traits, 0, 3) do
        qor.enchant(id, ELITE_TRAITS[i], 0, 3)
    end
    local thing = qor.object(id)
    if thing and thing.maxHealth ~= 0 then
        local most = math.floor(math.min(65535, qor.f32(thing.maxHealth * healthTimes)))
        qor.setHealth(id, most, most)
        qor.touch(id)
        thing = qor.object(id)
    end
    owner.setFoeMost(id, thing and thing.maxHealth or 0)
end

local function tellAll(key: string, fields)
    qor.textToAll(util.fill(data.text[key], fields))
end

function M.setUp()
    owner.horde(45, 16, 1600, 60)
end

function M.setOptions(perView: number, maxCreatures: number, holdPerPlayer: number, dawnWins: boolean, graceSeconds: number)
    options = {
        perView = perView,
        maxCreatures = maxCreatures,
        holdPerPlayer = holdPerPlayer,
        dawnWins = dawnWins,
        graceSeconds = graceSeconds,
    }
end

-- The clocks of a stage begun at frame start; the frame of its first spawn.
function M.beginStage(start: number, difficulty: number, stage: number): number
    local _, _, eliteFrom = rules.hardness(difficulty, stage)
    nextWave = start + math.min(120, 60 * math.max(1, eliteFrom)) * FPS
    nextSpecial = start + 180 * FPS
    return start + options.graceSeconds * FPS
end

-- One spawn about every unit; the frame the next is due.
function M.spawn(frame: number, seconds: number, difficulty: number, stage: number, party: number, biome: string, units: { number }): number
    local f32 = qor.f32
    local lround = util.lround
    local nextAt
    if seconds < 60 then
        nextAt = frame + 90
    elseif seconds < 480 then
        nextAt = frame + 60
    else
        nextAt = frame + 45
    end
    local minute = math.floor(seconds / 60)
    local foes = owner.foeCount()
    local function room()
        return foes < options.maxCreatures
    end
    local health, more, eliteFrom, moreTraits = rules.hardness(difficulty, stage)
    local now = { frame = frame, seconds = seconds, party = party, health = health }
    local set = creatureSet(biome)
    local places = {}
    for i, unit in units do
        local x, y = qor.position(unit)
        places[i] = { x = x, y = y }
    end
    local function made(id)
        if id then
            foes += 1
        end
        return id
    end

    local hold = options.holdPerPlayer
    for _, at in places do
        local about = qor.countNear(at.x, at.y, 560, { monsters = true, notDead = true, notGone = true })
        local want
        if hold > 0 then
            want = math.min(40, hold - about)
        else
            local cap = math.min(options.perView, lround(f32((8 + 10 * minute) * more)))
            want = math.min(lround(f32((1 + (minute * 2) // 3) * more)), cap - about, lround(f32(10 * more)))
        end
        local midShare = math.min(55, minute * 12)
        local hardShare = 0
        if minute >= 6 then
            hardShare = math.min(25, (minute - 5) * 3)
        end
        local tries = 0
        while tries < want and room() do
            tries += 1
            local d = owner.roll() % 100
            if d < hardShare then
                made(spawnNear(now, pickOf(set.hard), at.x, at.y, 10, 0))
            elseif d < hardShare + midShare then
                made(spawnNear(now, pickOf(set.mid), at.x, at.y, 3, 0))
            else
                made(spawnNear(now, pickOf(set.low), at.x, at.y, 1, 0))
            end
        end
    end

    if #set.special > 0 and nextSpecial <= frame and hold == 0 and minute >= 3 then
        nextSpecial = frame + 1200
        local kind = pickOf(set.special)
        local count = math.max(1, lround(f32(math.min(4, 1 + minute // 5) * more)))
        for _, at in places do
            for _ = 1, count do
                if not room() then
                    break
                end
                made(spawnNear(now, kind, at.x, at.y, 15, 0))
            end
        end
        -- Many of them are named in the plural ("Black Wolves").
        local creature = util.spacedName(kind)
        tellAll(if count > 1 then "specialMany" else "specialOne",
            { creature = if count > 1 then util.pluralName(creature) else creature })
    end

    if nextWave <= frame and hold == 0 then
        nextWave = frame + 1800
        local kind = pickOf(if minute < 5 then set.mid else set.hard)
        local creature = util.spacedName(kind)
        tellAll("wave", { creature = util.pluralName(creature) })
        for _, at in places do
            local count = lround(f32(math.min(5, 1 + minute // 2) * more))
            for _ = 1, count do
                if not room() then
                    break
                end
                made(spawnNear(now, kind, at.x, at.y, 10, 0))
            end
            if minute >= eliteFrom then
                local id = made(spawnNear(now, kind, at.x, at.y, 25, 1))
                if id then
                    makeElite(
                        id,
                        math.min(3, 1 + minute // 6 + moreTraits),
                        f32(3 + f32(clamp(f32(minute - 8), 0, 12) / 6))
                    )
                end
            end
        end
        if minute >= eliteFrom then
            tellAll("elite", { creature = creature })
        end
    end
    return nextAt
end

-- The night's guardian about near (a unit; none: only its name).
function M.spawnBoss(frame: number, seconds: number, difficulty: number, stage: number, party: number, biome: string, near: number?): (number?, string)
    local kind = data.guardians[biome] or data.otherGuardian
    local name = util.spacedName(kind)
    if near == nil then
        return nil, name
    end
    local f32 = qor.f32
    local health = rules.hardness(difficulty, stage)
    local x, y = qor.position(near)
    local now = { frame = frame, seconds = seconds, party = party, health = health }
    local id = spawnNear(now, kind, x, y, 60, 2)
    if id then
        makeElite(id, 2, f32(6 + f32(GUARDIAN_PARTY * math.max(0, party - 1))))
        local key = if util.on(options.dawnWins) then "guardianComesDawn" else "guardianComes"
        qor.textToAll(util.fill(util.articled(data.text[key], "guardian", name), { guardian = name }))
    end
    return id, name
end

return M

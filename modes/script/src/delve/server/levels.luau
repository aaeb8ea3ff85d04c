-- A level's content and map, and the creatures added at a level's build.
local acts = require("acts")
local data = require("data")
local draws = require("draws")
local rules = require("rules")

local M = {}

-- A plain fight's map: its size, creatures and seed by depth.
function M.base(depth: number, seed: number)
    depth = math.max(depth, 1)
    local tier = data.tiers[math.min(#data.tiers, (depth - 1) // 6 + 1)]
    local monsters = {}
    for i = 1, 3 + depth do
        monsters[i] = tier[(i - 1) % #tier + 1]
    end
    return {
        -- A quest map: the portal began a quest, and a level that said
        -- deathmatch would end it, and with it every game over and the
        -- party's fall.
        gameFlags = 2,
        radius = 12,
        segments = 2 + math.min(depth, 6),
        monsters = monsters,
        depth = depth,
        seed = seed % 4294967296,
    }
end

-- A level: its room, what a mystery holds, the bonus objective and the map.
function M.level(number: number, biome: string, rows, path, depth: number, seed: number, leftBiome: string?, rightBiome: string?)
    local next = acts.stream(seed * 13 + depth)
    local row = (depth - 1) % 6
    local lane = path[row + 1] or 0
    local room = (rows[row + 1] or {})[lane + 1] or 0
    local out = { room = room, objective = 0 }
    if room == 2 then
        out.mystery = next(#data.mysteries)
    end
    if room == 0 or room == 1 then
        out.objective = rules.objectiveFor(next(100), depth)
    end
    local params = M.base(depth, seed)
    params.biome = biome
    if row < 5 then
        params.gates = { { type = "GauntletExitA", toBiome = biome, sign = "Sign1" }, { type = "GauntletExitB", toBiome = biome, sign = "Sign1" } }
    elseif leftBiome and rightBiome then
        params.gates = { { type = "GauntletExitA", toBiome = leftBiome, sign = "Sign1" }, { type = "GauntletExitB", toBiome = rightBiome, sign = "Sign1" } }
    else
        params.questExit = true
    end
    if room == 3 or room == 4 or room == 6 then
        params.monsters = {}
    end
    if room == 4 then
        params.centre = { "Crate" }
    end
    if room == 6 then
        params.centre = { "BlessingAltar" }
    elseif room == 2 and out.mystery == 2 then
        params.centre = { "HealingShrine" }
    end
    if room == 5 then
        -- The act's guardian stands at the boss spot, three times as hardy,
        -- with the boss's loot.
        local kinds = data.guardians[math.clamp(number, 1, #data.guardians)]
        out.boss = kinds[next(#kinds) + 1]
        out.bossHealthTimes = 3
        out.bossDrop = 1
        params.centre = { out.boss }
    end
    out.params = params
    return draws.setObjective(out, out.objective)
end



-- How many more of the level's creatures the difficulty adds: positions in
-- the list, from 1.
function M.more(difficulty: number?, seed: number?, depth: number?, attempt: number?, length: number?)
    local out = {}
    difficulty, seed, depth, attempt, length = difficulty or 0, seed or 0, depth or 0, attempt or 0, length or 0
    if length < 1 then
        return out
    end
    for i = 1, difficulty * (1 + depth // 3) do
        out[i] = (seed + i * 7 + attempt) % length + 1
    end
    return out
end

-- A level made to have a champion of that class for its guardian: the
-- creature no longer stands at the boss spot, a marker does (the creature
-- comes only when the champion does not).
function M.setBotBoss(level, class: number?)
    level.botBoss = class or 0
    local params = level.params
    if params and params.centre and level.boss then
        for i = #params.centre, 1, -1 do
            if params.centre[i] == level.boss then
                params.centre[i] = "RewardMarker"
            end
        end
    end
    return level
end

return M

-- The draws of a level: the Hunt's quarry and the objective a level is made
-- to have. Elites, champions and the bot boss answer the neutral value
-- until their part is written.
local data = require("data")

local M = {}

-- The quarry among the candidates, from 1, and its traits.
function M.hunt(seed: number?, serial: number?, candidates: number?)
    local n = math.max(candidates or 1, 1)
    local x = ((seed or 0) * 31 + (serial or 0) * 17) % 2147483647
    return x % n + 1, { x % #data.traits + 1 }
end

-- The level table with the objective asked; Swift gets its seconds by
-- depth (90 at first, 5 less a depth, never under 45).
function M.setObjective(level, objective: number?)
    level.objective = objective or 0
    if level.objective == 3 then
        -- The seals: three orb pools, first among the level's things so
        -- that they have the side rooms.
        level.params = level.params or {}
        local items = level.params.items or {}
        for _ = 1, 3 do
            table.insert(items, 1, "OrbPoolWithOrb")
        end
        level.params.items = items
    elseif level.objective == 4 then
        local depth = (level.params and level.params.depth) or 1
        level.objectiveSeconds = math.max(45, 95 - 5 * depth)
    end
    return level
end

function M.bossTraits(...)
    return 0
end

function M.bossHealth(...)
    return 0
end

function M.regenerate(...)
    return 0
end

function M.champion(...)
    return 0
end

function M.setBotBoss(...)
    return {}
end

function M.bossDraw(...)
    return {}
end

function M.championDraw(...)
    return nil
end

function M.makeElite(...)
    return nil
end

return M

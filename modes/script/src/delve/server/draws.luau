-- The draws of a level: the Hunt's quarry, the objective a level is made
-- to have, the guardian's traits and the champion.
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

-- A stream of draws from a seed.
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

-- The guardian's traits: n of the five, none twice, by seed and serial.
function M.bossDraw(seed: number?, serial: number?, n: number?)
    local next = stream((seed or 0) * 7 + (serial or 0) * 131 + 3)
    local left = {}
    for t = 0, #data.traits - 1 do
        left[#left + 1] = t
    end
    local out = {}
    for _ = 1, math.min(n or 0, #left) do
        out[#out + 1] = table.remove(left, next(#left) + 1)
    end
    return out
end

-- A champion: a name of the champions not taken, 22 digits and a seed.
function M.championDraw(seed: number?, serial: number?, taken)
    taken = taken or {}
    local next = stream((seed or 0) * 11 + (serial or 0) * 977 + 5)
    local free = {}
    for _, name in data.champions do
        if not taken[name] then
            free[#free + 1] = name
        end
    end
    local name = if #free > 0 then free[next(#free) + 1] else nil
    local digits = {}
    for i = 1, 22 do
        digits[i] = tostring(next(10))
    end
    return name, table.concat(digits), next(2147483646) + 1
end

return M

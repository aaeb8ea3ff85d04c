-- A run's seed and its end.
local M = {}

-- The seed of the run after `index` runs: the first seed mixed with the
-- index, so that each run of a host differs and repeats with its seed.
function M.runSeed(seed: number, index: number): number
    local mixed = (seed + index * 2654435761) % 4294967296
    mixed = (mixed * 69069 + 1) % 4294967296
    return mixed
end

-- How many spell-bar revokes are still owed; none until levels owe them.
function M.sendRevokes()
    return 0
end

return M

-- A run's seed and its end. Each rule answers the neutral value until its part is written.
local M = {}

function M.runSeed(...)
    return 0
end

function M.sendRevokes(...)
    return 0
end

return M

-- Objectives, gates, barrels, air and party wipes. Each rule answers the neutral value until its part is written.
local M = {}

function M.setObjective(...)
    return {}
end

function M.hunt(...)
    return 0
end

function M.objectiveText(...)
    return ""
end

function M.gateSign(...) end

function M.gateTaken(...) end

function M.guardianFell(...) end

function M.heat(...) end

function M.objectiveDone(...) end

function M.purgeHalf(...) end

function M.tooSlow(...) end

function M.sealBroken(...) end

function M.barrelsBroken(...) end

function M.clearBar(...) end

function M.wipe(...) end

return M

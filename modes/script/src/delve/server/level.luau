-- A level's beginning and its frame. Each rule answers the neutral value until its part is written.
local M = {}

function M.toughens(...)
    return 0
end

function M.health(...)
    return 0
end

function M.elites(...)
    return {}
end

function M.beginLevel(...) end

function M.carriers(...)
    return {}
end

function M.keepers(...)
    return {}
end

function M.barrels(...)
    return {}
end

function M.levelBegun(...) end

function M.levelTold(...)
    return nil
end

function M.partyFallen(...) end

return M

-- The lobby, its signs and board, and campfires. Each rule answers the neutral value until its part is written.
local M = {}

function M.lobbyParams(...)
    return {}
end

function M.lobbyArrive(...) end

function M.lobbySign(...) end

function M.lobbyBoard(...) end

function M.lobbyPortal(...) end

function M.atCampfire(...) end

function M.campfireUpgrade(...)
    return false
end

return M

-- Elites, champions and the bot boss. Each rule answers the neutral value until its part is written.
local M = {}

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

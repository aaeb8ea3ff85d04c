-- Altars, shrines and blessings. Each rule answers the neutral value until its part is written.
local M = {}

function M.atAltar(...) end

function M.blessed(...) end

function M.shrine(...) end

function M.blessingKept(...) end

function M.unbless(...) end

return M

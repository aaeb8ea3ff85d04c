-- Chat commands and the records. Each rule answers the neutral value until its part is written.
local M = {}

function M.chat(...)
    return 0
end

function M.difficultyAsked(...)
    return 0
end

function M.blessingsAsked(...)
    return ""
end

function M.record(...)
    return 0
end

function M.records(...) end

return M

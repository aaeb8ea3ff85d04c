-- Levels built ahead and the ways between them. Each rule answers the neutral value until its part is written.
local M = {}

function M.more(...)
    return {}
end

function M.choiceInto(...)
    return 0
end

function M.ahead(...)
    return {}
end

function M.swift(...)
    return 0
end

return M

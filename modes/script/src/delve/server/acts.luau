-- Acts and the planning of levels. Each rule answers the neutral value until its part is written.
local M = {}

function M.roll(...)
    return nil
end

function M.fork(...)
    return nil
end

function M.base(...)
    return {}
end

function M.level(...)
    return {}
end

function M.plan(...)
    return {}
end

function M.describe(...)
    return ""
end

return M

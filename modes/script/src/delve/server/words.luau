-- The words of the Vadov's lines: a text line filled in, and lists joined as
-- the data's words join them.
local data = require("data")

local M = {}

-- The line of that name with each {field} given replaced; others stay.
function M.line(name: string, fields: { [string]: any }?): string
    local template = data.text[name] or name
    if not fields then
        return template
    end
    return (string.gsub(template, "{([%w_]+)}", function(key)
        local value = fields[key]
        if value == nil then
            return nil
        end
        return tostring(value)
    end))
end

-- "a", "a and b", "a, b and c".
function M.list(items: { string }): string
    local n = #items
    if n == 0 then
        return ""
    end
    if n == 1 then
        return items[1]
    end
    local out = items[1]
    for i = 2, n - 1 do
        out ..= data.text.listComma .. items[i]
    end
    return out .. data.text.listAnd .. items[n]
end

-- A thing type's name spaced for players: "SkeletonLord" reads "Skeleton Lord".
function M.spaced(name: string): string
    return (string.gsub(name, "(%l)(%u)", "%1 %2"))
end

return M

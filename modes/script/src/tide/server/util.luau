-- Routines the Tide's modules share: text filling, float literals and
-- rounding, thing names for players and the test for open ground.
local M = {}

-- One pass: each "{name}" with a value in fields becomes that value; a name
-- without one stays as written.
function M.fill(template: string, fields: { [string]: any }?): string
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

-- The value a float literal of x has: x rounded to the nearest 32-bit float,
-- a tie to the even one, by exact steps whatever the rounding mode.
function M.float(x: number): number
    if x == 0 then
        return 0
    end
    local sign = 1
    if x < 0 then
        sign = -1
        x = -x
    end
    local m, e = math.frexp(x)
    local scaled = m * 16777216
    local kept = math.floor(scaled)
    local rest = scaled - kept
    if rest > 0.5 or (rest == 0.5 and kept % 2 == 1) then
        kept += 1
    end
    return sign * math.ldexp(kept, e - 24)
end

-- A half away from zero.
function M.lround(v: number): number
    if v >= 0 then
        return math.floor(v + 0.5)
    end
    return -math.floor(-v + 0.5)
end

-- "OgreBrute" reads "Ogre Brute".
function M.spacedName(name: string): string
    return (string.gsub(name, "(%l)(%u)", "%1 %2"))
end

-- Names whose many are not made by the rules below.
local UNCHANGED_MANY: { [string]: boolean } = { Horrendous = true }

-- The many of a creature's spaced name, as the game's words have it:
-- "Black Wolf" reads "Black Wolves", "Giant Leech" "Giant Leeches",
-- "Bat" "Bats". Only the last word changes.
function M.pluralName(name: string): string
    local last = string.match(name, "(%a+)$")
    if not last or UNCHANGED_MANY[last] then
        return name
    end
    local stem = string.sub(name, 1, #name - #last)
    local lower = string.lower(last)
    if string.find(lower, "[^aeiou]f$") or string.find(lower, "[aeiou][aeiou]f$") then
        return stem .. string.sub(last, 1, -2) .. "ves"
    elseif string.find(lower, "[^aeiou]y$") then
        return stem .. string.sub(last, 1, -2) .. "ies"
    elseif string.find(lower, "[sxz]$") or string.find(lower, "[cs]h$") then
        return stem .. last .. "es"
    end
    return name .. "s"
end

-- A line's "a {key}" reads "an" before a name that begins with a vowel
-- ("an Ogre Warlord"); the line is otherwise left as written.
function M.articled(template: string, key: string, name: string): string
    if not string.find(name, "^[AEIOUaeiou]") then
        return template
    end
    local field = "{" .. key .. "}"
    -- A space ahead lets an "a" at the line's start count as a word.
    local out = string.gsub(" " .. template, "([^%a])([aA]) " .. field, "%1%2n " .. field)
    return string.sub(out, 2)
end

-- Floor inside the map's margin with no wall in the 3 x 3 cells about it.
function M.openGround(x: number, y: number): boolean
    if x < 46 or y < 46 or x >= 5888 or y >= 5888 then
        return false
    end
    if qor.floorAt(x, y) < 0 then
        return false
    end
    local cx = math.floor(qor.f32(x / 23))
    local cy = math.floor(qor.f32(y / 23))
    for dx = -1, 1 do
        for dy = -1, 1 do
            if qor.wallAt(cx + dx, cy + dy) then
                return false
            end
        end
    end
    return true
end

-- Whether a flag the engine passed is set: true, or a number not 0.
function M.on(flag: any): boolean
    return flag == true or (type(flag) == "number" and flag ~= 0)
end

-- Minutes and seconds: "3:05".
function M.clock(seconds: number): string
    local rest = seconds % 60
    return tostring(seconds // 60) .. (if rest < 10 then ":0" else ":") .. tostring(rest)
end

local PI = M.float(math.pi)
M.DEGREE_TENTH = M.float(PI / 1800)
M.TWO_PI = 2 * PI

return M

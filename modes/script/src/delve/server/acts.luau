-- Acts and the planning of levels: an act's biome and rows, the fork a
-- guardian opens, and the run at a depth.
local data = require("data")
local rules = require("rules")
local words = require("words")

local M = {}

-- A small generator of the script's own, the same numbers for a seed on
-- every machine: Park and Miller's.
local function stream(seed: number)
    local x = seed % 2147483647
    if x <= 0 then
        x += 2147483646
    end
    return function(n: number): number
        x = (x * 16807) % 2147483647
        return x % n
    end
end

local function barred(name: string, bars: { string }): boolean
    for _, b in bars do
        if string.lower(b) == string.lower(name) then
            return true
        end
    end
    return false
end

-- A biome by weight, none of the barred ones.
local function drawBiome(next, bars: { string }): string
    local pool, total = {}, 0
    for _, b in owner.biomes() do
        if not barred(b.name, bars) and b.weight > 0 then
            pool[#pool + 1] = b
            total += b.weight
        end
    end
    if total == 0 then
        return ""
    end
    local pick = next(total)
    for _, b in pool do
        pick -= b.weight
        if pick < 0 then
            return b.name
        end
    end
    return pool[#pool].name
end

-- Five rows of one to three rooms, then the guardian's row.
local function drawRows(next): { { number } }
    local rows = {}
    for r = 1, 5 do
        local row = {}
        local n = if r == 1 then 2 else 1 + next(3)
        for i = 1, n do
            row[i] = rules.roomOf(next(100), r)
        end
        rows[r] = row
    end
    rows[6] = { 5 }
    return rows
end

function M.roll(number: number, seed: number, ...: string)
    local next = stream(seed * 31 + number)
    local biome = drawBiome(next, { ... })
    return biome, drawRows(next)
end

function M.fork(number: number, seed: number, notBiome: string)
    local next = stream(seed * 37 + number * 7 + 3)
    local left = drawBiome(next, { notBiome })
    local right = drawBiome(next, { notBiome, left })
    return left, drawRows(next), right, drawRows(next)
end

function M.describe(act)
    local title = owner.biome(act.biome) or act.biome
    local counts = {}
    for r = 1, 5 do
        for _, room in act.rows[r] or {} do
            counts[room] = (counts[room] or 0) + 1
        end
    end
    local parts = {}
    for room = 0, 6 do
        local n = counts[room]
        local entry = data.rooms[room + 1]
        if n and entry then
            parts[#parts + 1] = words.line("actCount", { count = n, rooms = entry.many or entry.name })
        end
    end
    return words.line("actPlan", { first = title, ways = if #parts > 0
        then words.line("actWays", { rooms = words.list(parts) })
        else "" })
end

M.stream = stream

return M

-- What players are told of a level: its line, its bonus objective and
-- where its gates lead.
local data = require("data")
local words = require("words")

local M = {}

local function place(biome: string): (string, string)
    local title, climate = owner.biome(biome)
    return title or words.line("placeUnknown", { biome = biome }), climate or "Mild"
end

local function roomPhrase(room: number?): string
    local r = data.rooms[(room or 0) + 1]
    return if r then r.phrase else "?"
end

-- Where gate 0 (left) or 1 (right) of the level now leads: a guardian's
-- gates to the fork's acts, the others to a room of the next row.
local function leadsTo(gate: number)
    local run = owner.run()
    local row = (run.depth - 1) % 6
    if run.fork and row == 5 then
        local act = run.fork[gate + 1]
        local title, climate = place(act.biome)
        return true, title, data.climates[climate].tag, act.number
    end
    local rooms = run.act.rows[row + 2] or {}
    local lane = (run.act.path[#run.act.path] or 0) + (if gate == 1 then 1 else 0)
    lane = math.clamp(lane, 0, math.max(#rooms - 1, 0))
    return false, roomPhrase(rooms[lane + 1] or 5), if row + 1 == 5 then data.text.thenGuardian else "", 0
end

-- The plain words of where a gate leads, for the level's line.
function M.gateWhere(gate: number): string
    local _, what, extra = leadsTo(gate)
    return what .. extra
end

-- A gate's sign: its side and where it leads.
function M.gateLine(gate: number): string
    local side = if gate == 1 then data.text.gateRight else data.text.gateLeft
    local toAct, what, extra, number = leadsTo(gate)
    if toAct then
        return words.line("gateToAct", { side = side, place = what, climate = extra, act = "Act " .. number })
    end
    return words.line("gateToRoom", { side = side, room = what, ["then"] = extra })
end

-- The level's line: depth, act, difficulty, place, what it is, the ways on
-- and the air.
function M.levelLine(): string
    local run = owner.run()
    local title, climate = place(run.biome)
    local difficulty = ""
    if run.difficulty > 0 then
        difficulty = words.line("levelDifficulty", { difficulty = data.difficulties[run.difficulty + 1].name })
    end
    local ways = ""
    if run.gates then
        ways = words.line("levelGates", { left = M.gateWhere(0), right = M.gateWhere(1) })
    end
    local air = ""
    local line = data.climates[climate].line
    if line ~= "" then
        air = words.line("levelAir", { air = line })
    end
    return words.line("levelLine", {
        depth = run.depth,
        act = run.act.number,
        difficulty = difficulty,
        place = title,
        what = roomPhrase(run.room),
        ways = ways,
        air = air,
    })
end

-- The objective's words.
function M.objectiveText(kind: number?, quarry: string?, seconds: number?): string
    if kind == 1 then
        return data.text.objPurge
    elseif kind == 2 then
        return words.line("objHunt", { quarry = quarry or "" })
    elseif kind == 3 then
        return data.text.objSeals
    elseif kind == 4 then
        local s = math.max(0, math.floor(seconds or 0))
        return words.line("objSwift", { minutes = s // 60, seconds = string.format("%02d", s % 60) })
    end
    return ""
end

return M

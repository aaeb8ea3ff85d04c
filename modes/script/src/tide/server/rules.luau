-- The experience curve, the weapons' waits and a difficulty's numbers in a
-- stage, each float step as the server's 32-bit floats take it.
local data = require("data")
local util = require("util")

local M = {}

local float = util.float
M.float = float

local WAIT, WAIT_PER_LEVEL = {}, {}
for i, w in data.weapons do
    WAIT[i] = float(w.wait)
    WAIT_PER_LEVEL[i] = float(w.waitPerLevel)
end
local HEALTH, COUNT = {}, {}
for i, d in data.difficulties do
    HEALTH[i] = float(d.health)
    COUNT[i] = float(d.count)
end
local HASTE_STEP = float(0.08)
local HEALTH_PER_STAGE = float(0.6)
local COUNT_PER_STAGE = float(0.25)

-- The experience a level needs.
function M.xpFor(level: number): number
    if level < 20 then
        return 5 + 10 * (level - 1)
    end
    return 195 + 13 * (level - 20)
end

-- Frames between a weapon's shots (a number past the table takes the last
-- row), never fewer than 6.
function M.cooldown(kind: number, level: number, haste: number): number
    local f32 = qor.f32
    local i = math.min(kind, #data.weapons - 1) + 1
    local frames = f32(WAIT[i] - f32(WAIT_PER_LEVEL[i] * (level - 1)))
    frames = f32(frames * f32(1 - f32(HASTE_STEP * haste)))
    return math.floor(math.max(6, frames))
end

-- The tide's health and count factors, the minute elites begin and their
-- extra traits, for a difficulty in a stage.
function M.hardness(difficulty: number, stage: number): (number, number, number, number)
    local f32 = qor.f32
    local i = math.min(difficulty, #data.difficulties - 1) + 1
    local row = data.difficulties[i]
    local past = math.max(0, stage - 1)
    local health = f32(HEALTH[i] * f32(1 + f32(HEALTH_PER_STAGE * past)))
    local count = f32(COUNT[i] * f32(1 + f32(COUNT_PER_STAGE * past)))
    local eliteFrom = row.eliteFrom
    if stage > 1 then
        eliteFrom = 1
    end
    return health, count, eliteFrom, row.moreTraits + past
end

return M

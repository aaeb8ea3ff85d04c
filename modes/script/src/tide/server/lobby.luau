-- The lobby's rules: a sign speaks its line, the records board tells the
-- best runs (once in 20 seconds to a unit), and a new lobby forgets both.
local data = require("data")
local told = require("told")
local util = require("util")

local M = {}

local lastTold: { [number]: number } = {}

function M.sign(i: number, id: number)
    qor.unitSay(id, data.rules[i], 150)
end

-- 1 when the unit was told, 0 when it was told too lately.
function M.board(unit: number, frame: number): number
    local last = lastTold[unit]
    if last and frame - last < 600 then
        return 0
    end
    lastTold[unit] = frame
    local records, line = owner.topRecords(5)
    if #records == 0 then
        qor.tell(unit, data.text.boardEmpty)
    else
        qor.tell(unit, data.text.boardTitle)
        for place, record in records do
            local run = told.record(record)
            qor.tell(unit, util.fill(data.text.boardLine, { place = place, run = run }))
        end
    end
    if line ~= "" then
        qor.tell(unit, line)
    end
    return 1
end

function M.loaded()
    lastTold = {}
end

return M

-- The Vadov's numbers: rooms and objectives by draw.
local M = {}

-- A room by a draw from 0 to 99 (the first row is fights and elites).
function M.roomOf(draw: number, row: number): number
    if row == 1 then
        return if draw < 80 then 0 else 1
    end
    if draw < 45 then
        return 0
    elseif draw < 60 then
        return 1
    elseif draw < 75 then
        return 2
    elseif draw < 83 then
        return 3
    elseif draw < 92 then
        return 4
    end
    return 6
end

-- A fight's bonus objective by a draw from 0 to 99: one in three has one.
function M.objectiveFor(draw: number, depth: number): number
    if depth < 2 or draw >= 33 then
        return 0
    end
    return 1 + draw % 4
end

return M

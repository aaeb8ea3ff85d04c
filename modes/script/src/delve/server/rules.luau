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

-- How many traits a guardian gets: one an act past the first and a
-- difficulty step, one more in a guardian's room, at most all five.
function M.bossTraits(room: number?, act: number?, difficulty: number?): number
    local n = math.max((act or 1) - 1, 0) + (difficulty or 0)
    if room == 5 then
        n += 1
    end
    return math.clamp(n, 0, 5)
end

-- A guardian's health: its most times the level's number.
function M.bossHealth(most: number?, times: number?): number
    return (most or 0) * math.max(times or 1, 1)
end

-- A regenerating elite heals a fiftieth of its most health a beat.
function M.regenerate(most: number?): number
    return math.max(1, (most or 0) / 50)
end

-- A champion's numbers by act and difficulty: its health and mana (from
-- what it has, or a base), its spells' level, whether it knows the late
-- spell, and whether it plays hard.
function M.champion(act: number?, difficulty: number?, health: number?, mana: number?)
    act, difficulty = math.max(act or 1, 1), math.max(difficulty or 0, 0)
    local scale = 2 + 0.5 * (act - 1) + 0.5 * difficulty
    local h = if (health or 0) > 0 then health else 150
    local m = if (mana or 0) > 0 then mana else 100
    return h * scale, m * scale, math.min(5, 1 + act + difficulty), if act >= 2 then 1 else 0, if difficulty >= 1 then 1 else 0
end

return M

-- A run: the plan at a depth, the ways into a depth, the way the party came
-- in, the swift objective's gold, the next run's seed and the revokes owed.
local acts = require("acts")
local data = require("data")

local M = {}

local function act(number: number, biome: string, rows, path)
    return { number = number, biome = biome, rows = rows, path = path }
end

local function newAct(number: number, seed: number, forced: string, bars: { string })
    local biome, rows = acts.roll(number, seed, table.unpack(bars))
    if forced ~= "" then
        biome = forced
    end
    return act(number, biome, rows, {})
end

local function forkOf(number: number, seed: number, biome: string, forced: string)
    local lb, lr, rb, rr = acts.fork(number + 1, seed, biome)
    if forced ~= "" then
        lb, rb = forced, forced
    end
    return { act(number + 1, lb, lr, {}), act(number + 1, rb, rr, {}) }
end

local function forceRoom(a, room: number)
    if room < 0 then
        return a
    end
    for r = 1, 5 do
        for i = 1, #a.rows[r] do
            a.rows[r][i] = room
        end
    end
    return a
end

-- The run at a depth for the way the party came in.
function M.plan(depth: number, choice: number, seed: number, current, fork, lastChoice: number, biome: string, room: number)
    depth = math.max(depth, 1)
    local number = (depth - 1) // 6 + 1
    local row = (depth - 1) % 6
    local out = {}
    if depth == 1 then
        local a = forceRoom(newAct(1, seed, biome, {}), room)
        a.path = { 0 }
        out.act, out.fork, out.lastChoice, out.fresh = a, forkOf(1, seed, a.biome, biome), -1, true
        return out
    end
    if number ~= current.number then
        local a
        if fork and (choice == 0 or choice == 1) then
            a = fork[choice + 1]
        else
            a = newAct(number, seed + number, biome, { current.biome })
        end
        a = forceRoom(a, room)
        a.number = number
        a.path = { 0 }
        out.act, out.fork = a, forkOf(number, seed + number, a.biome, biome)
        out.lastChoice = if choice == 0 or choice == 1 then choice else -1
        out.finished, out.finishedChoice = current, choice
        return out
    end
    local a = table.clone(current)
    a.path = table.clone(current.path)
    if choice ~= -2 and #a.path < row + 1 then
        local lane = (a.path[#a.path] or 0) + (if choice == 1 then 1 else 0)
        local width = #(a.rows[row + 1] or {})
        a.path[#a.path + 1] = math.clamp(lane, 0, math.max(width - 1, 0))
    end
    out.act, out.fork, out.lastChoice = a, fork, lastChoice
    return out
end


-- The ways a depth may be entered: the first level of a run or of an act
-- with no fork one way, the act's middle levels two, the guardian's one.
function M.ahead(depth: number, hasFork: number)
    local row = (depth - 1) % 6
    if depth == 1 then
        return { -1 }
    end
    if row == 0 then
        return if hasFork ~= 0 then { 0, 1 } else { -1 }
    end
    if row == 5 then
        return { 0 }
    end
    return { 0, 1 }
end

-- The way into a depth: -1 for a run's first level, -3 (the gate most of
-- the party took) where the level left had two gates, else 0.
function M.choiceInto(depth: number, actNumber: number, pathLength: number, hasFork: number, gates: number)
    if depth <= 1 then
        return -1
    end
    if (depth - 1) % 6 == 5 then
        return 0
    end
    if (depth - 1) % 6 == 0 and hasFork == 0 then
        return -1
    end
    return -3
end

-- The swift objective's gold when it was met as the party left.
function M.swift(inRun: number, kind: number, started: number, state: number, frame: number, deadline: number, depth: number, oldDepth: number)
    -- Swift is met by leaving while it is still open and in time.
    if inRun ~= 0 and kind == 4 and started ~= 0 and state == 0 and frame <= deadline then
        return data.gold and data.gold.swift or 25 * math.max(oldDepth, 1)
    end
    return 0
end

-- The seed of the run after `index` runs: the first seed mixed with the
-- index, so that each run of a host differs and repeats with its seed.
function M.runSeed(seed: number, index: number): number
    local mixed = (seed + index * 2654435761) % 4294967296
    mixed = (mixed * 69069 + 1) % 4294967296
    return mixed
end

-- Sends the spell-bar revokes owed to players in play; how many are still
-- owed.
function M.sendRevokes()
    return qor.sendRevokes()
end

return M

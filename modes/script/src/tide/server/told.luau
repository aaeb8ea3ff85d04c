-- What everyone is told as the run goes.
local data = require("data")
local util = require("util")

local M = {}

local fill, clock = util.fill, util.clock

local function difficultyRow(difficulty: number)
    return data.difficulties[difficulty + 1] or data.difficulties[1]
end

local function tellAll(text: string)
    owner.announce(text)
end

function M.coming(difficulty: number)
    tellAll(fill(data.text.coming, { difficulty = difficultyRow(difficulty).name }))
end

function M.setsDifficulty(player: string, difficulty: number)
    local row = difficultyRow(difficulty)
    tellAll(fill(data.text.setsDifficulty, { player = player, difficulty = row.name, about = row.about }))
end

-- A stage begun: where, then the goal.
function M.rises(stage: number, land: string, difficulty: number, dawnWins: boolean, dawn: number, guardian: number)
    local fields = { stage = stage, land = if land == "" then data.text.darkLand else land, difficulty = difficultyRow(difficulty).name }
    local where = fill(if stage > 1 then data.text.risesStage else data.text.rises, fields)
    if util.on(dawnWins) then
        tellAll(fill(data.text.goalDawn, { where = where, dawn = clock(dawn), guardian = clock(guardian) }))
    else
        tellAll(fill(data.text.goalGuardian, { where = where, guardian = clock(guardian) }))
    end
end

-- Each minute of a stage.
function M.minute(minute: number, seconds: number, dawn: number, guardianSlain: boolean)
    if seconds < dawn then
        tellAll(fill(data.text.minuteDawn, { clock = clock(minute * 60), left = clock(dawn - seconds) }))
    elseif not util.on(guardianSlain) then
        tellAll(fill(data.text.minuteGuardian, { clock = clock(minute * 60) }))
    end
end

function M.taken(player: string)
    tellAll(fill(data.text.tideTakes, { player = player }))
end

function M.pickedForYou(unit: number)
    qor.tell(unit, data.text.pickedForYou)
end

return M

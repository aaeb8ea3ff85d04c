-- The lobby, its signs and board, and campfires.
local data = require("data")
local words = require("words")

local M = {}

-- The lobby map: its title, one sign a rule line (west to east), the
-- records board at its centre and the portal that begins a delve.
function M.lobbyParams()
    local signs = {}
    for i = 1, #data.rules do
        signs[i] = data.things.signs[(i - 1) % #data.things.signs + 1]
    end
    return {
        title = data.text.lobbyTitle,
        signs = signs,
        centre = { data.things.board },
        questExit = true,
        items = {},
    }
end

local function difficultyLine(): string
    local d = data.difficulties[1]
    return words.line("difficultyIs", { difficulty = d.name, about = d.about })
end

-- A player's first arrival: a stock client hears what the mode is, everyone
-- the difficulty.
function M.lobbyArrive(unit: number, ownClient: number)
    if ownClient == 0 then
        qor.tell(unit, data.text.clientGreeting)
    end
    qor.tell(unit, difficultyLine())
end

-- A sign near a player says its line over itself for 150 frames.
function M.lobbySign(index: number, sign: number)
    local line = data.rules[index]
    if line then
        qor.unitSay(sign, line, 150)
    end
end

local boardTold: { [string]: number } = {}

-- The records, told at most once every every.board frames a name (the
-- owner's records are the director's alone).
function M.lobbyBoard(unit: number, name: string, frame: number)
    local last = boardTold[name]
    if last and frame - last < data.every.board then
        return
    end
    boardTold[name] = frame
    if owner.records then
        require("commands").records(unit)
    end
end

-- Someone stepped into the portal: the delve begins.
function M.lobbyPortal()
    qor.textToAll(data.text.begins)
    if owner.begin then
        owner.begin()
    end
    if owner.startSoloQuest then
        owner.startSoloQuest()
    end
end

return M

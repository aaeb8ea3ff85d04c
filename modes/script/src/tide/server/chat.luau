-- The chat commands of players on stock clients: the difficulty in the
-- lobby, a runner's own state, and a digit for an open offer's pick.
local data = require("data")
local rules = require("rules")
local util = require("util")

local M = {}

local fill = util.fill
local COMMAND = "?difficulty"

local function tell(unit: number?, text: string)
    if unit then
        qor.tell(unit, text)
    end
end

local function difficultyRow(difficulty: number)
    return data.difficulties[difficulty + 1] or data.difficulties[1]
end

local function kitLine(): string
    local weapons, passives = owner.kit()
    local items = {}
    for _, w in weapons do
        local row = data.weapons[w.kind + 1]
        table.insert(items, fill(data.text.kitItem, { name = if row then row.name else "", level = w.level }))
    end
    for i, level in passives do
        if level ~= 0 then
            local row = data.passives[i]
            table.insert(items, fill(data.text.kitItem, { name = if row then row.name else "", level = level }))
        end
    end
    return table.concat(items, data.text.listSeparator)
end

function M.onChat(peer: number, inGame: boolean, name: string, unit: number?, lower: string, ascii: boolean, length: number, running: boolean): boolean
    if (lower == COMMAND or string.sub(lower, 1, #COMMAND + 1) == COMMAND .. " ") and util.on(inGame) then
        local word = string.sub(lower, #COMMAND + 2)
        local target = nil
        if word ~= "" then
            for i, row in data.difficulties do
                if string.sub(string.lower(row.name), 1, #word) == word then
                    target = i - 1
                    break
                end
            end
        end
        if target == nil then
            local row = difficultyRow(owner.difficulty())
            tell(unit, fill(data.text.difficultyIs, { difficulty = row.name, about = row.about }))
        elseif not owner.setDifficulty(target) then
            tell(unit, fill(data.text.difficultyLocked, { difficulty = difficultyRow(owner.difficulty()).name }))
        else
            local row = difficultyRow(target)
            owner.announce(fill(data.text.setsDifficulty, { player = name, difficulty = row.name, about = row.about }))
            owner.refreshAsks()
        end
        return true
    end
    if not util.on(running) then
        return false
    end
    if util.on(ascii) and (lower == "?tide" or lower == "?me") then
        if unit then
            local level, xp, kills = owner.me()
            tell(unit, fill(data.text.me, { level = level, xp = xp, need = rules.xpFor(level), kills = kills, kit = kitLine() }))
        end
        return true
    end
    if owner.offerSize() > 0 and length == 1 and util.on(ascii) then
        local digit = string.byte(lower) - 48
        if digit >= 1 and digit <= 9 and digit - 1 < owner.offerSize() then
            return owner.pickOffer(peer, digit - 1) == true
        end
    end
    return false
end

return M

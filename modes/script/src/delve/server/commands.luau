-- Chat commands and the records: what a line asks for, the difficulty, the
-- blessings held, the records told, and a filed run's act and word.
local data = require("data")
local words = require("words")

local M = {}

local function trim(s: string): string
    return (string.gsub(s, "^%s*(.-)%s*$", "%1"))
end

-- What a line asks for: 1 the records, 2 the difficulty (and which, from 0,
-- or -1), 3 the blessings, 4 an offer's entry by number; 0 nothing.
function M.chat(line: string?)
    local text = string.lower(trim(line or ""))
    if text == "?record" or text == "?records" then
        return 1, 0
    end
    local asked = string.match(text, "^%?difficulty%s*(.*)$")
    if asked then
        if asked == "" then
            return 2, -1
        end
        for i, d in data.difficulties do
            if string.lower(d.name) == asked then
                return 2, i - 1
            end
        end
        return 2, -1
    end
    if text == "?blessings" then
        return 3, 0
    end
    local n = string.match(text, "^(%d+)$")
    if n and #n <= 3 then
        return 4, tonumber(n)
    end
    return 0, 0
end

-- Whom to tell (0 the asker, 1 everyone) and the line.
function M.difficultyAsked(name: string?, asked: number?)
    asked = asked or -1
    local now = data.difficulties[owner.difficulty() + 1] or data.difficulties[1]
    if asked < 0 then
        return 0, words.line("difficultyIs", { difficulty = now.name, about = now.about })
    end
    if not owner.setDifficulty(asked) then
        return 0, words.line("difficultyLocked", { difficulty = now.name })
    end
    local d = data.difficulties[asked + 1]
    return 1, words.line("setsDifficulty", { player = name or data.text.someone, difficulty = d.name, about = d.about })
end

-- The blessings held, by count.
function M.blessingsAsked(counts: { number }?)
    local held = {}
    for i, count in counts or {} do
        local b = data.blessings[i]
        if b and count > 0 then
            held[#held + 1] = if count == 1
                then words.line("blessingHeld", { name = b.name })
                else words.line("blessingHeldMany", { name = b.name, count = count })
        end
    end
    if #held == 0 then
        return data.text.blessingsNone
    end
    return words.line("blessingsYours", { list = words.list(held) })
end

-- A filed run's act and the difficulty's word.
function M.record(depth: number?, difficulty: number?)
    local d = data.difficulties[(difficulty or 0) + 1] or data.difficulties[1]
    return ((depth or 1) - 1) // 6 + 1, d.name
end

-- The records told to one player.
function M.records(unit: number?)
    if not unit then
        return
    end
    local rows, hub = owner.records(data.board.shown)
    if #rows == 0 then
        qor.tell(unit, data.text.recordsNone)
    else
        qor.tell(unit, data.text.recordsTitle)
        for i, r in rows do
            local members = {}
            for j = 1, math.min(#r.party, data.board.named) do
                members[j] = words.line("recordMember", { name = r.party[j].name, class = r.party[j].class })
            end
            local party = words.list(members)
            if #r.party > data.board.named then
                party ..= words.line("recordMore", { count = #r.party - data.board.named })
            end
            qor.tell(unit, words.line("recordLine", { place = i, depth = r.depth, act = r.act, date = r.date, party = party }))
        end
    end
    if hub ~= "" then
        qor.tell(unit, hub)
    end
end

return M

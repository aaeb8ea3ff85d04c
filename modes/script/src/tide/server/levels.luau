-- Experience and level-ups: soul gems' worth (with Wisdom) made experience,
-- each level banked with a celebration, an offer of three upgrades drawn,
-- and the pick taken.
local data = require("data")
local rules = require("rules")
local util = require("util")

local M = {}

local fill = util.fill
local WISDOM = 6
local MOST_WEAPONS = 6
local LEVEL_SOUND = 0x386
local GLOW_TYPE = "LevelUp"

-- Each weapon's class bits: warrior 1, wizard 2, conjurer 4.
local CLASS_BIT = { warrior = 1, wizard = 2, conjurer = 4 }
local WEAPON_BITS = {}
for i, w in data.weapons do
    local bits = 0
    for _, class in w.classes do
        bits += CLASS_BIT[class] or 0
    end
    WEAPON_BITS[i] = bits
end

function M.gainXp(unit: number, xp: number)
    local experience, carry, level, banked, passives = owner.xp()
    local hundredths = xp * (100 + 15 * passives[WISDOM]) + carry
    experience += hundredths // 100
    carry = hundredths % 100
    while experience >= rules.xpFor(level) do
        experience -= rules.xpFor(level)
        level += 1
        banked += 1
        qor.sound(unit, LEVEL_SOUND)
        local x, y = qor.position(unit)
        local glow = qor.create(GLOW_TYPE, x, y)
        if glow then
            owner.addGlow(glow)
        end
        qor.enchant(unit, "ENCHANT_INVULNERABLE", 90, 1)
        local thing = qor.object(unit)
        if thing then
            qor.heal(unit, math.max(1, thing.maxHealth // 5))
        end
    end
    owner.setXp(experience, carry, level, banked)
end

local function pickName(kind: number, which: number): string
    local row = if kind == 0 then data.weapons[which + 1] else data.passives[which + 1]
    return row and row.name or ""
end

function M.offerPicks(class: number, level: number)
    local weapons, passives = owner.kit()
    local candidates = {}
    local held = {}
    for _, w in weapons do
        held[w.kind] = true
        if w.level < data.weaponMost then
            table.insert(candidates, { 0, w.kind, w.level + 1 })
        end
    end
    if #weapons < MOST_WEAPONS then
        local bit = bit32.lshift(1, math.min(class, 2))
        for i, _ in data.weapons do
            local kind = i - 1
            if not held[kind] and bit32.band(WEAPON_BITS[i], bit) ~= 0 then
                table.insert(candidates, { 0, kind, 1 })
            end
        end
    end
    for i, p in data.passives do
        if passives[i] < p.most then
            table.insert(candidates, { 1, i - 1, passives[i] + 1 })
        end
    end
    for i = #candidates, 2, -1 do
        local j = owner.roll() % i + 1
        candidates[i], candidates[j] = candidates[j], candidates[i]
    end
    local picks = {}
    for i = 1, math.min(3, #candidates) do
        picks[i] = candidates[i]
    end
    if #picks == 0 then
        picks[1] = { 2, 0, 0 }
    end
    local text = data.text
    local line = fill(text.offerTitle, { level = level, count = #picks })
    local flat = {}
    for i, p in picks do
        local what
        if p[1] == 2 then
            what = text.pickHeal
        elseif p[1] == 0 and p[3] == 1 then
            what = fill(text.pickNew, { name = pickName(0, p[2]) })
        else
            what = fill(text.pickLevel, { name = pickName(p[1], p[2]), level = p[3] })
        end
        line ..= fill(text.offerItem, { number = i, pick = what })
        table.insert(flat, p[1])
        table.insert(flat, p[2])
        table.insert(flat, p[3])
    end
    return flat, line
end

function M.pick(unit: number?, kind: number, which: number, level: number): string
    local text = data.text
    local what
    if kind == 0 then
        owner.setWeapon(which, level)
        what = fill(text.kitItem, { name = pickName(0, which), level = level })
    elseif kind == 1 then
        owner.setPassive(which, level)
        what = fill(text.kitItem, { name = pickName(1, which), level = level })
    else
        what = text.healTaken
        if unit then
            local thing = qor.object(unit)
            if thing then
                qor.heal(unit, thing.maxHealth)
            end
        end
    end
    return fill(text.youTake, { what = what })
end

return M

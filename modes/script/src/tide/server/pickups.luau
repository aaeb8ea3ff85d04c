-- What a pickup does when a player touches it, and the soul gems: their
-- worth made experience and their reach grown by Magnet.
local data = require("data")
local util = require("util")

local M = {}

local float = util.float
local GEM_REACH = float(data.gems.reach)
local GEM_MAGNET = float(data.gems.magnet)

local function tideNear(unit: number, x: number, y: number, reach: number): { number }
    return qor.unitsNear(x, y, reach, { monsters = true, alive = true, enemiesOf = unit })
end

local function most(unit: number): number
    local thing = qor.object(unit)
    return if thing then thing.maxHealth else 0
end

local EFFECTS: { [string]: (unit: number, x: number, y: number) -> () } = {
    heal = function(unit)
        qor.heal(unit, math.max(1, most(unit) * 2 // 5))
    end,
    meat = function(unit)
        qor.heal(unit, math.max(1, most(unit) // 5))
    end,
    cure = function(unit, x, y)
        qor.cast("SPELL_CURE_POISON", unit, unit, x, y, 3)
        qor.heal(unit, math.max(1, most(unit) // 4))
    end,
    haste = function(unit)
        qor.enchant(unit, "ENCHANT_HASTED", 450, 3)
    end,
    shield = function(unit, x, y)
        if not qor.enchanted(unit, "ENCHANT_SHIELD") then
            qor.cast("SPELL_SHIELD", unit, unit, x, y, 3)
        end
    end,
    vampire = function(unit)
        qor.enchant(unit, "ENCHANT_VAMPIRISM", 600, 3)
    end,
    invisible = function(unit)
        qor.enchant(unit, "ENCHANT_INVISIBLE", 240, 3)
        -- Its own weapons leave it unseen meanwhile.
        owner.hide(unit, 240)
    end,
    invulnerable = function(unit)
        qor.enchant(unit, "ENCHANT_INVULNERABLE", 180, 3)
    end,
    arcane = function(unit)
        owner.readyAll(unit)
    end,
    magnet = function(unit)
        owner.drawGems(unit)
    end,
    bomb = function(unit, x, y)
        for _, id in tideNear(unit, x, y, 350) do
            qor.damage(id, unit, 150, 0xB)
        end
        qor.effect(0x81, x, y)
        qor.sound(unit, 0x57)
    end,
    freeze = function(unit, x, y)
        for _, id in tideNear(unit, x, y, 450) do
            qor.enchant(id, "ENCHANT_FREEZE", 150, 3)
        end
    end,
    fear = function(unit, x, y)
        for _, id in tideNear(unit, x, y, 400) do
            qor.enchant(id, "ENCHANT_AFRAID", 180, 3)
        end
    end,
    ruby = function(unit)
        owner.gainXp(unit, 15)
    end,
    emerald = function(unit)
        owner.gainXp(unit, 30)
    end,
    diamond = function(unit)
        owner.gainXp(unit, 60)
    end,
}

local BOUND = {}
for i, row in data.pickups do
    local effect = EFFECTS[row.effect]
    if not effect then
        error("pickup " .. tostring(i) .. ": no effect " .. tostring(row.effect))
    end
    BOUND[i] = effect
end

function M.taken(kind: number, unit: number, x: number, y: number)
    local row = data.pickups[kind + 1]
    if not row then
        return
    end
    local ux, uy = qor.position(unit)
    BOUND[kind + 1](unit, ux, uy)
    if row.sound then
        local sound = qor.spellSound(row.sound, 0)
        if sound then
            qor.sound(unit, sound)
        end
    end
    qor.effect(0x82, x, y)
    qor.tell(unit, row.says)
end

function M.gemTaken(unit: number, worth: number)
    owner.gainXp(unit, worth)
end

function M.gemReach(magnet: number): number
    local f32 = qor.f32
    return f32(GEM_REACH * f32(1 + f32(GEM_MAGNET * magnet)))
end

return M

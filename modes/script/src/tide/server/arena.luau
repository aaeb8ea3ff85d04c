-- The arena's turns: the passives' health, the charmed armour, the slain's
-- bodies and the end of a run.
local util = require("util")

local M = {}

local VITALITY_STEP = util.float(0.15)

-- The most health for a base and a Vitality level (at most 65535), and the
-- health back every half second (a point per Recovery level).
function M.passiveHealth(base: number, vitality: number, recovery: number): (number, number)
    local f32 = qor.f32
    local most = math.min(65535, f32(base * f32(1 + f32(VITALITY_STEP * vitality))))
    return math.floor(most), recovery
end

-- A charmed item worn: Warding shields the wearer (20 s till the next look),
-- Repulsion throws the tide about it back (8 s).
function M.charm(item: number, wearer: number, warding: number, frame: number): number
    local x, y = qor.position(wearer)
    if warding ~= 0 then
        if not qor.enchanted(wearer, "ENCHANT_SHIELD") then
            qor.cast("SPELL_SHIELD", wearer, wearer, x, y, 3)
        end
        return frame + 600
    end
    local foes = qor.unitsNear(x, y, 140, { monsters = true, notDead = true, notGone = true, enemiesOf = wearer })
    for _, id in foes do
        qor.applyForce(id, x, y, 60)
    end
    if #foes > 0 then
        qor.effect(0x83, x, y)
    end
    return frame + 240
end

-- A body's time is up: a zombie that got up joins the tide again, anything
-- else goes.
function M.bodyDue(id: number, monster: number, alive: number, most: number, frame: number)
    if monster ~= 0 and alive ~= 0 then
        owner.addFoe(id, 1, frame, most, 0)
    else
        qor.delete(id)
    end
end

-- A run over: what each unit carries that isn't kept on death goes.
function M.runOver(units: { number })
    for _, unit in units do
        for _, item in qor.inventory(unit) do
            if not owner.keptOnDeath(item.id) then
                qor.delete(item.id)
            end
        end
    end
end

return M

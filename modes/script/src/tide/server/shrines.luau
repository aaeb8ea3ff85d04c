-- The revive shrine: it rises on open ground some way from a player, and a
-- player touching it brings the fallen back beside it.
local data = require("data")
local util = require("util")

local M = {}

local fill = util.fill
local TRIES = 24

function M.rise(units: { number }): number?
    if #units == 0 then
        return nil
    end
    local f32 = qor.f32
    local near = units[owner.roll() % #units + 1]
    local px, py = qor.position(near)
    for _ = 1, TRIES do
        local angle = f32((owner.roll() % 3600) * util.DEGREE_TENTH)
        local distance = 260 + owner.roll() % 140
        local x = f32(px + f32(qor.cosf(angle) * distance))
        local y = f32(py + f32(qor.sinf(angle) * distance))
        if util.openGround(x, y) then
            local shrine = qor.create(data.shrine.type, x, y)
            if not shrine then
                return nil
            end
            qor.setCollide(shrine, "DefaultCollide")
            qor.sound(shrine, 0x3ED)
            qor.effect(0x82, x, y)
            qor.textToAll(data.text.shrineRises)
            return shrine
        end
    end
    return nil
end

function M.bringBack(shrine: number, fallen: { { unit: number, name: string } }): number
    local count = 0
    for _, entry in fallen do
        owner.revive(entry.unit)
        qor.backIntoPlay(entry.unit)
        local x, y = qor.nearSoulGate(shrine)
        qor.setPosition(entry.unit, x, y)
        local thing = qor.object(entry.unit)
        if thing then
            qor.heal(entry.unit, thing.maxHealth)
        end
        qor.enchant(entry.unit, "ENCHANT_INVULNERABLE", 90, 1)
        qor.effect(0x81, x, y)
        qor.textToAll(fill(data.text.shrineBrings, { player = entry.name }))
        count += 1
    end
    if count > 0 then
        qor.sound(shrine, 0x386)
        qor.delete(shrine)
    end
    return count
end

return M

-- A creature of the tide slain (its gem, its chest, its pickup, its armour
-- and its body), and the guardian brought back when left far behind.
local data = require("data")
local util = require("util")

local M = {}

local TOTAL_WEIGHT = 0
for _, p in data.pickups do
    TOTAL_WEIGHT += p.weight
end

local function gemLook(worth: number): string
    if worth >= 10 then
        return "RedOrb"
    elseif worth >= 3 then
        return "GreenOrb"
    end
    return "BlueOrb"
end

local function makeGem(look: string, x: number, y: number): number?
    local gem = qor.create(look, x, y)
    if gem then
        qor.setNoCollide(gem, true)
    end
    return gem
end

local function pickupChance(worth: number, rank: number): number
    if rank == 2 then
        return 1000
    elseif worth >= 25 then
        return 400
    elseif worth >= 10 then
        return 50
    elseif worth >= 3 then
        return 15
    end
    return 5
end

-- The pickup kind (from 1) a draw by the data's weights gives.
local function drawPickup(): number
    local pick = owner.roll() % TOTAL_WEIGHT
    for i, p in data.pickups do
        if pick < p.weight then
            return i
        end
        pick -= p.weight
    end
    return #data.pickups
end

-- rank 0 the tide's, 1 an elite, 2 the guardian; minute the stage's.
function M.fell(id: number, worth: number, rank: number, minute: number)
    local f32 = qor.f32
    local slayer = owner.slayer(id)
    if slayer then
        owner.addKill(slayer)
    end
    local x, y = qor.position(id)

    local place, gem, had, look = owner.gemNear(x, y, 80)
    if place then
        local merged = math.min(255, had + worth)
        if gemLook(merged) ~= look then
            local gx, gy = qor.position(gem)
            qor.delete(gem)
            gem = makeGem(gemLook(merged), gx, gy)
        end
        if gem then
            owner.setGem(place, gem, merged)
        end
    else
        local made = makeGem(gemLook(worth), x, y)
        if made then
            owner.addGem(made, worth)
        end
    end

    if rank == 1 then
        local chest = qor.create(data.chests[owner.roll() % #data.chests + 1], x, f32(y + 16))
        owner.eliteSlain(chest)
    elseif rank == 2 then
        owner.guardianSlain()
    end

    if owner.roll() % 1000 < pickupChance(worth, rank) then
        owner.dropPickup(drawPickup() - 1, f32(x + 10), f32(y + 10))
    end

    local r = owner.roll() % 1000
    local drops
    if worth >= 10 then
        drops = r >= 25 and r < 150
    else
        drops = r >= 2 and r < 12
    end
    if drops then
        for _ = 1, 6 do
            local item = qor.rewardAt(f32(x - 12), y, math.min(1 + minute, 1000), 0x10)
            if item then
                if owner.wearable(item) then
                    if owner.roll() % 3 == 0 then
                        local warding = owner.roll() % 2 == 0
                        owner.charm(item, warding)
                        local thing = qor.object(item)
                        local name = util.spacedName(thing and thing.type or "")
                        owner.announce(util.fill(data.text[if warding then "wardingDrop" else "repulsionDrop"], { item = name }))
                    end
                    break
                end
                qor.delete(item)
            end
        end
    end

    owner.addBody(id)
end

-- The guardian left far behind comes back 450 from the nearest unit, on the
-- first open ground of 8 tries; none: it stays.
function M.comeBack(id: number, nearest: number)
    local f32 = qor.f32
    local nx, ny = qor.position(nearest)
    for _ = 1, 8 do
        local a = f32((owner.roll() % 3600) * util.DEGREE_TENTH)
        local x = f32(nx + f32(qor.cosf(a) * 450))
        local y = f32(ny + f32(qor.sinf(a) * 450))
        if util.openGround(x, y) then
            qor.setPosition(id, x, y)
            return
        end
    end
end

return M

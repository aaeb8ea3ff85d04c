-- A level's beginning and its frame, and the campfire's offers and picks.
-- Each rule not yet written answers the neutral value.
local data = require("data")
local words = require("words")

local M = {}

-- The most spells one fire offers: each is picked by a single digit.
local MOST_OFFERED = 9

local function spellName(spell: number): string
    local title = owner.spellTitle(spell)
    return title or words.line("spellUnknown", { id = spell })
end

-- A player comes up to the fire (1), walks off (2) or its spells change
-- there (4): the offer is every spell it knows below level 5, once a level.
function M.atCampfire(kind: number, peer: number, unit: number, ownClient: boolean?)
    if kind == 2 then
        if owner.campfireOffer(unit) then
            owner.setCampfireOffer(unit, peer, nil)
        end
        return
    end
    if (kind ~= 1 and kind ~= 4) or owner.healed(unit) then
        return
    end
    local levels = qor.spells(unit)
    local offer = {}
    for spell = 1, #levels do
        local level = levels[spell]
        if level > 0 and level < 5 and #offer < MOST_OFFERED then
            offer[#offer + 1] = { spell = spell, level = level }
        end
    end
    if #offer == 0 then
        if owner.campfireOffer(unit) then
            owner.setCampfireOffer(unit, peer, nil)
        end
        if kind == 1 then
            qor.tell(unit, data.text.fireNothing)
        end
        return
    end
    owner.setCampfireOffer(unit, peer, offer)
    if not ownClient then
        -- A stock client reads its offer and answers by chat.
        qor.tell(unit, data.text.fireOffer)
        local items = {}
        for i, o in offer do
            items[i] = words.line("fireItem", { number = i, spell = spellName(o.spell), level = o.level, next = o.level + 1 })
        end
        qor.tell(unit, table.concat(items, data.text.fireGap))
    end
end

-- A pick at the fire: only an offered spell, raised once; the offer goes,
-- the player is done with this fire, and everyone hears of it.
function M.campfireUpgrade(peer: number, unit: number, name: string?, spell: number): boolean
    local offer = owner.campfireOffer(unit)
    if not offer then
        return false
    end
    local offered = false
    for _, o in offer do
        offered = offered or o.spell == spell
    end
    if not offered or not qor.raiseSpell(unit, spell) then
        return false
    end
    owner.setCampfireOffer(unit, peer, nil)
    owner.heal(unit)
    owner.celebrate(unit)
    qor.textToAll(words.line("fireRises", {
        player = name or data.text.someone,
        spell = spellName(spell),
        level = qor.spellLevel(unit, spell),
    }))
    return true
end

function M.toughens(...)
    return 0
end

function M.health(...)
    return 0
end

function M.elites(...)
    return {}
end

function M.beginLevel(...) end

function M.carriers(...)
    return {}
end

function M.keepers(...)
    return {}
end

function M.barrels(...)
    return {}
end

function M.levelBegun(...) end

function M.levelTold(...)
    return nil
end

function M.partyFallen(...) end

return M

-- The parameters of the Tide's two maps: a stage's arena and the lobby.
local data = require("data")

local M = {}

-- A biome drawn by weight from the seed as given, leaving out the Shop and
-- the Lava (its floor burns); none to draw from: empty.
local function drawBiome(seed: number): string
    local places, total = {}, 0
    for _, b in owner.biomes() do
        if b.name ~= "Shop" and b.name ~= "Lava" then
            local weight = math.max(1, b.weight)
            table.insert(places, { name = b.name, weight = weight })
            total += weight
        end
    end
    if total == 0 then
        return ""
    end
    local pick = ((qor.mul32(seed, 2246822519) + 3) % 4294967296) % total
    for _, place in places do
        pick -= place.weight
        if pick < 0 then
            return place.name
        end
    end
    return ""
end

function M.arena(seed: number, biome: string, radius: number)
    local even = radius - radius % 2
    return {
        title = data.text.arenaTitle,
        author = data.text.mapAuthor,
        gameFlags = 2,
        minPlayers = 1,
        maxPlayers = 6,
        centerX = 128,
        centerY = 128,
        radius = math.max(10, math.min(110, even)),
        seed = (qor.mul32(seed, 2654435761) + 17) % 4294967296,
        playerStarts = 6,
        items = {},
        questExit = false,
        biome = if biome == "" then drawBiome(seed) else biome,
    }
end

function M.lobby()
    local signs = {}
    for i = 1, #data.rules do
        signs[i] = if i % 2 == 1 then "Sign1" else "Sign2"
    end
    return {
        title = data.text.lobbyTitle,
        author = data.text.mapAuthor,
        gameFlags = 0x80000000,
        minPlayers = 1,
        maxPlayers = 16,
        radius = 14,
        floorName = "CobblestoneGrayDark",
        wallSet = "DungeonStone",
        ambient = 150,
        playerStarts = 8,
        items = {},
        questExit = true,
        signs = signs,
        centre = { "SignShop01" },
        seed = 3,
    }
end

return M

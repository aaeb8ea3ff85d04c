--!strict
-- A winding level's traps, puzzles, ambushes, locked doors and obelisks:
-- their plan before the walls are made, and their placing with the map
-- script that wires them. This build plans and places none of them yet: the
-- plan holds no secret walls and no vaults, and the placing hands every
-- monster back to the level builder.

local features = {}

function features.plan(lay, p)
	return { secret = {}, vaults = {} }
end

function features.place(site, w)
	return { monsters = site.monsters, placed = {} }
end

return features

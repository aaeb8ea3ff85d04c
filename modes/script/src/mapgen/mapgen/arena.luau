--!strict
-- The level builder: one whole level into the map writer from the
-- parameters a game mode gives, and where it put what the mode must know
-- about. The layout, the features' plan, the walls, the gates and floor,
-- then the objects: player starts, exit, the gates' signs and pieces, the
-- centre's things, traps and puzzles, signs, scenery, items, chests and
-- monsters.
--
-- Four streams, each drawn in the order the steps run: the layout's, the
-- features', the floor's and the objects' own. Lists are walked with numeric
-- loops only, so no table's key order reaches a draw.

local util = require("util")
local layout = require("layout")
local floors = require("floors")

local SIDE_DX, SIDE_DY = util.SIDE_DX, util.SIDE_DY
local worldX, worldY = util.worldX, util.worldY

-- Where a gate's sign goes first: along the gate's wall, outward first.
local SIGN_STEPS = { 4, 5, 6, 3, 7, 8, -4, -5, -6, -3, -7, -8 }

local arena = {}

local function point(c: number)
	return { x = worldX(c), y = worldY(c) }
end

-- Where a gate or the exit stands before its wall cell: half a cell out from
-- the wall's line.
local function gatePoint(wc: number, shape: number)
	local x, y = util.xy(wc)
	return { x = if shape == 0 then (x + 1) * 23 else x * 23, y = (y + 1) * 23 }
end

local function doorTypeOf(biome: string): string
	if biome == "Crypt" or biome == "Dungeon" then
		return "CryptDoor"
	elseif biome == "Castle" or biome == "Shop" then
		return "WoodAndSteelDoor"
	end
	return "WoodenDoor"
end

function arena.build(p, w)
	-- 1. Checks.
	local winding = p.segments > 0
	local r = p.radius
	if not winding then
		if (p.centerX + p.centerY) % 2 ~= 0 or r % 2 ~= 0 or r < 10 then
			gen.refuse("mapgen: centre must sit on the even checkerboard, the radius even and at least 10")
		end
		if p.centerX - r < 8 or p.centerY - r < 8 or p.centerX + r > 246 or p.centerY + r > 246 then
			gen.refuse("mapgen: the room must fit the map grid")
		end
	end

	-- 2, 3. Biome and materials.
	local biome = nil
	if p.biome ~= "" then
		biome = floors.findBiome(p.biome)
		if biome == nil then
			gen.refuse("mapgen: no biome named " .. p.biome)
		end
	end
	local wallSet = w:wallIndex(if biome then biome.wallSet else p.wallSet)
	local base = w:floorIndex(if biome then biome.floor else p.floorName)
	local light = if biome then biome.ambient else p.ambient

	-- 4, 5. Layout and reach.
	local lay
	if winding then
		lay = layout.winding({
			segments = p.segments,
			corridor = p.corridor,
			endRadius = p.endRadius,
			style = if biome then biome.style else "Natural",
			seed = p.seed,
		})
	else
		lay = layout.diamond(p.centerX, p.centerY, r)
	end
	local open = lay.open
	local start, finish = util.centre(lay.start), util.centre(lay.finish)
	local features = nil
	if winding then
		features = require("features")
		local reached = open:reach(start)
		local ok = reached:has(finish)
		for i = 1, #lay.sideRooms do
			ok = ok and reached:has(util.centre(lay.sideRooms[i]))
		end
		if not ok then
			gen.refuse("mapgen: a layout's chamber can't be reached from its start")
		end
	end

	-- 6. The features' plan.
	local plan = { secret = {}, vaultRooms = {} }
	if features then
		plan = features.plan(lay, {
			winding = winding,
			puzzles = p.puzzles,
			doors = p.doors,
			ambushes = p.ambushes,
			seed = p.seed,
		})
	end

	-- 7, 8. Walls, gates and floor.
	local walls = gen.wallsAround(open)
	local backs = gen.backWalls(walls, open, gen.cells(plan.secret))
	local floorPlan, layerPlan = gen.cellmap(), gen.cellmap()
	local laid = floors.build({
		layout = lay,
		walls = walls,
		backs = backs,
		biome = if biome then biome.name else "",
		gates = p.gates,
		base = base,
		wallSet = wallSet,
		seed = p.seed,
		floor = floorPlan,
		layer = layerPlan,
	}, w)

	-- 9. Object set-up.
	local rng = gen.minstd(p.seed)
	local used = gen.cells()
	used:addAroundFloors(floorPlan, laid.harming, 1)
	local roomy = gen.roomy(open)

	local function freeCell(nearest: number, near: number?, farthest: number?)
		return gen.freeCell(rng, roomy, used, start, nearest, near, farthest or 0, 400)
	end
	local function object(spec: string, x: number, y: number)
		local at = string.find(spec, "@", 1, true)
		if at then
			w:object(string.sub(spec, 1, at - 1), x, y, string.sub(spec, at + 1))
		else
			w:object(spec, x, y)
		end
	end
	local function objectAt(spec: string, c: number)
		object(spec, worldX(c), worldY(c))
	end
	local function keepFront(wc: number, shape: number)
		local out, along = floors.outOf(shape), floors.alongOf(shape)
		for depth = 1, 2 do
			for d = -2, 2 do
				used:add(wc + depth * out + d * along)
			end
		end
	end
	local function plainOnly(types: { string }): { string }
		local out = {}
		for i = 1, #types do
			if w:isPlain(types[i]) then
				out[#out + 1] = types[i]
			end
		end
		return out
	end

	-- 10. Player starts.
	local sx, sy = util.xy(start)
	for i = 0, p.playerStarts - 1 do
		local side = if i % 2 == 0 then -2 else 2
		local c = util.cell(sx + side * (1 + i // 2), sy + side)
		used:add(c)
		w:bare("PlayerStart", worldX(c), worldY(c))
	end

	-- 11. The end.
	local spots = { ["end"] = point(finish), centre = {}, gates = {}, features = {} }

	-- 12. The quest exit.
	local gateCells = {}
	for i = 1, #laid.gates do
		gateCells[#gateCells + 1] = laid.gates[i].wall
	end
	local exitWall = nil
	if p.questExit then
		exitWall = backs:straightBack(walls, 0, finish, gateCells)
		if exitWall == nil then
			gen.refuse("mapgen: no straight back wall for the exit")
		end
		keepFront(exitWall, 0)
		local at = gatePoint(exitWall, 0)
		w:exit("GauntletExitA", at.x, at.y)
	end

	-- 13. Gates' fronts and previews stay clear.
	for i = 1, #laid.gates do
		keepFront(laid.gates[i].wall, laid.gates[i].shape)
	end
	for i = 1, #laid.previews do
		local cells = laid.previews[i].cells
		for j = 1, #cells do
			used:add(cells[j])
		end
	end

	-- 14. Gates.
	for i = 1, #laid.gates do
		local g = laid.gates[i]
		local gate = p.gates[i]
		local outer = if g.shape == 0 then -1 else 1
		local out = floors.outOf(g.shape)
		local run, front = g.run, g.front
		local spot = { type = gate.type, at = gatePoint(g.wall, g.shape), sign = { x = 0, y = 0 } }
		if p.writeGates then
			w:exit(gate.type, spot.at.x, spot.at.y)
		end
		local candidates = {}
		for depth = 0, 1 do
			for j = 1, #SIGN_STEPS do
				candidates[#candidates + 1] = front + outer * SIGN_STEPS[j] * run + depth * out
			end
		end
		local rx, ry = SIDE_DX[run], SIDE_DY[run]
		local ox, oy = SIDE_DX[out], SIDE_DY[out]
		local fx, fy = util.xy(front)
		local scored = {}
		for dy = -10, 10 do
			for dx = -10, 10 do
				if (dx + dy) % 2 == 0 then
					local k = util.idiv(dx * rx + dy * ry, 2)
					local d = util.idiv(dx * ox + dy * oy, 2)
					if d >= 0 and not (math.abs(k) <= 2 and d <= 3) then
						local score = (if k * outer < 0 then 100 else 0) + math.abs(math.abs(k) - 4) + 2 * d
						scored[#scored + 1] = { c = util.cell(fx + dx, fy + dy), score = score, order = #scored }
					end
				end
			end
		end
		table.sort(scored, function(a, b)
			if a.score ~= b.score then
				return a.score < b.score
			end
			return a.order < b.order
		end)
		for j = 1, #scored do
			candidates[#candidates + 1] = scored[j].c
		end
		local signCell = nil
		for j = 1, #candidates do
			local c = candidates[j]
			if open:has(c) and not used:has(c) then
				signCell = c
				break
			end
		end
		if signCell == nil then
			gen.refuse("mapgen: no room for a gate's sign")
		end
		used:add(signCell)
		spot.sign = point(signCell)
		local cx, cy = util.xy(signCell)
		local side = util.idiv((cx - fx) * rx + (cy - fy) * ry, 2)
		if side == 0 then
			side = outer
		end
		objectAt(gate.sign, signCell)
		local to = if gate.toBiome ~= "" then floors.findBiome(gate.toBiome) else nil
		if to ~= nil then
			local pieces = plainOnly(to.large)
			if #pieces == 0 then
				pieces = plainOnly(to.medium)
			end
			local away = if side > 0 then -1 else 1
			local k, placed = 4, 0
			while k <= 8 and placed < 2 and #pieces > 0 do
				local c = front + away * k * run
				if open:has(c) and not used:has(c) then
					used:add(c)
					objectAt(pieces[rng:next() % #pieces + 1], c)
					placed += 1
					k += 1
				end
				k += 1
			end
		end
		spots.gates[#spots.gates + 1] = spot
	end

	-- 15. The centre's things.
	local ex, ey = util.xy(finish)
	for i = 1, #p.centre do
		local spec = p.centre[i]
		local c = nil
		if i == 1 and not used:has(finish) then
			c = finish
		else
			local ring = 2
			while c == nil and ring <= math.max(2, lay.finish.radius - 1) do
				local ringCells = {}
				for dx = -ring, ring do
					local dy = ring - math.abs(dx)
					ringCells[#ringCells + 1] = util.cell(ex + dx, ey + dy)
					if dy ~= 0 then
						ringCells[#ringCells + 1] = util.cell(ex + dx, ey - dy)
					end
				end
				rng:shuffle(ringCells)
				for j = 1, #ringCells do
					if open:has(ringCells[j]) and not used:has(ringCells[j]) then
						c = ringCells[j]
						break
					end
				end
				ring += 2
			end
		end
		if c == nil then
			gen.refuse("mapgen: no room at the centre for " .. spec)
		end
		used:add(c)
		objectAt(spec, c)
		spots.centre[#spots.centre + 1] = point(c)
	end
	local centreClear = gen.cells()
	if #p.centre > 0 then
		for dx = -5, 5 do
			for dy = -(5 - math.abs(dx)), 5 - math.abs(dx) do
				centreClear:add(util.cell(ex + dx, ey + dy))
			end
		end
	end

	-- 16. Traps and puzzles.
	local monsters = table.clone(p.monsters)
	if features then
		local placed = features.place({
			plan = plan,
			walls = walls,
			backs = backs,
			used = used,
			doorType = doorTypeOf(if biome then biome.name else ""),
			obelisks = p.obelisks,
			obeliskType = if biome and biome.style == "Built" then "Obelisk" else "ObeliskPrimitive",
			monsters = table.clone(p.monsters),
			traps = p.traps,
			depth = p.depth,
		}, w)
		monsters = placed.monsters
		spots.features = placed.placed
	end

	-- 17. Signs.
	local n = #p.signs
	for i = 1, n do
		local step = math.max(1, (2 * (r - 4)) // math.max(1, n))
		local dx = -(r - 4) + (i - 1) * step + step // 2
		local dy = (r - 3) - math.abs(dx)
		local c = util.cell(p.centerX + dx, p.centerY + dy)
		used:add(c)
		w:sign(p.signs[i], worldX(c), worldY(c))
	end

	-- 18. Scenery.
	if biome then
		local clear = used:clone()
		clear:addAll(centreClear:list())
		local ways = {}
		for i = 1, #lay.path do
			ways[#ways + 1] = lay.path[i]
		end
		for i = 1, #lay.branches do
			for j = 1, #lay.branches[i] do
				ways[#ways + 1] = lay.branches[i][j]
			end
		end
		for i = 1, #lay.loops do
			for j = 1, #lay.loops[i] do
				ways[#ways + 1] = lay.loops[i][j]
			end
		end
		for i = 1, #ways do
			clear:addSquare(ways[i], 1)
		end
		local area = 2 * open:count()
		local apart, near = gen.cells(), gen.cells()
		local function scatter(types: { string }, every: number, deep: any, keepOff: any, marks: any)
			local usable = plainOnly(types)
			if #usable == 0 then
				return
			end
			local placed =
				gen.scatter(rng, roomy, area // math.max(1, every), #usable, 30, used, clear, keepOff, deep, start, 3, marks)
			for i = 1, #placed do
				local c = placed[i][1]
				w:bare(usable[placed[i][2]], worldX(c), worldY(c))
			end
		end
		scatter(biome.large, biome.largeEvery, open, apart, { apart, 4, near, 1 })
		scatter(biome.medium, biome.mediumEvery, open, near, nil)
		scatter(biome.small, biome.smallEvery, nil, nil, nil)
		local wallTypes = plainOnly(biome.wall)
		if #wallTypes > 0 then
			local i = 1
			while i <= backs:count() do
				local wc, c = backs:at(i)
				local nearExit = exitWall ~= nil and util.chebyshev(c, exitWall) <= 3
				if not nearExit and not used:has(c) and not clear:has(c) then
					local thing = wallTypes[rng:next() % #wallTypes + 1]
					local distance = if string.find(thing, "Torch", 1, true) then gen.f32(0.2) else 0.5
					local shape = walls:get(wc)
					local skip = false
					if string.sub(thing, 1, 8) == "Bookcase" then
						if shape == 0 then
							thing = "Bookcase1"
						elseif shape == 1 then
							thing = "Bookcase2"
						else
							skip = true
						end
						distance = 0.25
					end
					if not skip then
						local reach = gen.f32(distance * 23)
						local x = gen.f32(worldX(wc) + gen.f32(reach * SIDE_DX[c - wc]))
						local y = gen.f32(worldY(wc) + gen.f32(reach * SIDE_DY[c - wc]))
						w:bare(thing, x, y)
						used:add(c)
					end
				end
				i += math.max(1, biome.wallEvery)
			end
		end
	end

	-- 19. Items, chests and monsters.
	local function placeEach(specs: { string }, rooms, elsewhere: number)
		for i = 1, #specs do
			local c = nil
			local room = rooms[i]
			if room ~= nil then
				c = freeCell(2, util.centre(room), math.max(1, room.radius - 1))
			end
			if c == nil then
				c = freeCell(elsewhere)
			end
			if c ~= nil then
				objectAt(specs[i], c)
			end
		end
	end
	placeEach(p.items, lay.sideRooms, 2)
	local chestRooms = {}
	for i = 1, #plan.vaultRooms do
		chestRooms[#chestRooms + 1] = plan.vaultRooms[i]
	end
	for i = 1, #lay.sideRooms do
		local isVault = false
		for j = 1, #plan.vaultRooms do
			isVault = isVault or plan.vaultRooms[j] == lay.sideRooms[i]
		end
		if not isVault then
			chestRooms[#chestRooms + 1] = lay.sideRooms[i]
		end
	end
	placeEach(p.chests, chestRooms, if winding then 10 else math.max(4, r // 2))
	local path = lay.path
	for i = 1, #monsters do
		local c = nil
		local rooms = lay.sideRooms
		if #rooms > 0 and (i - 1) % 4 == 3 then
			local room = rooms[((i - 1) // 4) % #rooms + 1]
			c = freeCell(8, util.centre(room), room.radius)
		end
		if c == nil and winding and #path > 8 then
			local fifth = #path // 5
			local along = path[fifth + (rng:next() % (#path - fifth)) + 1]
			c = freeCell(8, along, 6)
		end
		if c == nil then
			c = if winding then freeCell(8) else freeCell(math.max(4, r // 2))
		end
		if c ~= nil then
			objectAt(monsters[i], c)
		end
	end

	-- 20. Light.
	w:ambient(light)
	return spots
end

return arena

--!strict
-- A generated level's gates and floor. A fork's gates go into the end
-- chamber's straight back walls, each with a strip of the floor of the biome
-- it leads to spilling through it. The floor is the base floor on every
-- open cell and under every wall; a biome adds patches, rooms floored wall
-- to wall, its path along the ways, and last takes lone base cells into the
-- floor round them. A harming floor keeps off the ways and the chambers.
--
-- Draws come only from the floor's own stream, in the order of the steps.

local util = require("util")

local NE, SE, SW, NW = util.SIDES[1], util.SIDES[2], util.SIDES[3], util.SIDES[4]

local ROOM_LAYER, PATCH_LAYER, PATH_LAYER, PREVIEW_LAYER = 1, 2, 3, 4

local floors = {}
floors.ROOM_LAYER, floors.PATCH_LAYER, floors.PATH_LAYER, floors.PREVIEW_LAYER =
	ROOM_LAYER, PATCH_LAYER, PATH_LAYER, PREVIEW_LAYER

local byName: { [string]: any }? = nil

-- The biome of that name, letter case aside, or nil.
function floors.findBiome(name: string): any
	if byName == nil then
		local made = {}
		local list = require("biomes").biomes
		for i = 1, #list do
			made[string.lower(list[i].name)] = list[i]
		end
		byName = made
	end
	return (byName :: any)[string.lower(name)]
end

-- From a straight back wall to the floor before it, and along it.
function floors.outOf(shape: number): number
	return if shape == 0 then SE else SW
end

function floors.alongOf(shape: number): number
	return if shape == 0 then NE else SE
end

local function addAll(into: { number }, list: { number })
	for i = 1, #list do
		into[#into + 1] = list[i]
	end
end

function floors.build(site, w)
	local lay = site.layout
	local walls, backs = site.walls, site.backs
	local open = lay.open
	local floor, layer = site.floor, site.layer
	local finishCentre = util.centre(lay.finish)

	local harmKnown: { [number]: boolean } = {}
	local function harms(f: number): boolean
		local known = harmKnown[f]
		if known == nil then
			known = gen.harmingFloor(w:floorName(f))
			harmKnown[f] = known
		end
		return known
	end

	-- The gates, in the list's order.
	local gateWalls, previews = {}, {}
	local taken: { number } = {}
	for i = 1, #site.gates do
		local gate = site.gates[i]
		local shape = if gate.type == "GauntletExitB" then 1 else 0
		local wall = backs:straightBack(walls, shape, finishCentre, taken)
		local reach = lay.finish.radius + 4
		if wall == nil then
			gen.refuse("mapgen: no straight back wall for a gate in the end chamber (" .. gate.type .. ", none at all)")
		end
		local distance = util.manhattan(wall, finishCentre)
		if distance > reach then
			gen.refuse(
				"mapgen: no straight back wall for a gate in the end chamber ("
					.. gate.type
					.. ", nearest "
					.. distance
					.. " from its centre, radius "
					.. lay.finish.radius
					.. ")"
			)
		end
		taken[#taken + 1] = wall
		local out, run = floors.outOf(shape), floors.alongOf(shape)
		gateWalls[#gateWalls + 1] = { wall = wall, shape = shape, front = wall + out, run = run }
		if gate.toBiome ~= nil and gate.toBiome ~= "" then
			local biome = floors.findBiome(gate.toBiome)
			if biome == nil then
				gen.refuse("mapgen: no biome named " .. gate.toBiome)
			end
			local cells = {}
			for depth = 1, 3 do
				for along = -3, 3 do
					cells[#cells + 1] = wall + depth * out + along * run
				end
			end
			previews[#previews + 1] = { cells = cells, floor = w:floorIndex(biome.floor) }
		end
	end

	local stream = gen.minstd(util.hash(site.seed, 2654435761, 17))
	floor:fill(open, site.base)
	floor:fill(walls, site.base)
	local laid = { site.base }
	local function addLaid(f: number)
		for i = 1, #laid do
			if laid[i] == f then
				return
			end
		end
		laid[#laid + 1] = f
	end

	local function paintPreviews()
		for i = 1, #previews do
			local p = previews[i]
			for j = 1, #p.cells do
				local c = p.cells[j]
				if open:has(c) then
					floor:set(c, p.floor)
					layer:set(c, PREVIEW_LAYER)
				end
			end
			addLaid(p.floor)
		end
	end

	local biome = if site.biome ~= "" then floors.findBiome(site.biome) else nil
	if biome ~= nil then
		local patchFloors, patchHarms = {}, {}
		local anyHarm = false
		for i = 1, #biome.patches do
			local f = w:floorIndex(biome.patches[i])
			patchFloors[#patchFloors + 1] = f
			patchHarms[#patchHarms + 1] = harms(f)
			anyHarm = anyHarm or harms(f)
			addLaid(f)
		end
		if #patchFloors > 0 then
			local cool = gen.cells()
			if anyHarm then
				local ways = {}
				addAll(ways, lay.path)
				for i = 1, #lay.branches do
					addAll(ways, lay.branches[i])
				end
				for i = 1, #ways do
					cool:addSquare(ways[i], 2)
				end
				cool:addSquare(util.centre(lay.start), lay.start.radius + 3)
				cool:addSquare(finishCentre, lay.finish.radius + 3)
			end
			local cells = open:list()
			floor:roughBlobs(
				layer,
				stream,
				cells,
				math.max(2, #cells // 35),
				patchFloors,
				patchHarms,
				open,
				cool,
				PATCH_LAYER
			)
		end
		local roomFloors = {}
		for i = 1, #patchFloors do
			if not patchHarms[i] then
				roomFloors[#roomFloors + 1] = patchFloors[i]
			end
		end
		if #roomFloors > 0 then
			local rooms = {}
			for i = 2, #lay.chambers do
				rooms[#rooms + 1] = lay.chambers[i]
			end
			addAll(rooms, lay.sideRooms)
			for i = 1, #rooms do
				if stream:next() % 5 < 2 then
					local f = roomFloors[stream:next() % #roomFloors + 1]
					floor:paintWithin(layer, util.centre(rooms[i]), rooms[i].radius, open, f, ROOM_LAYER)
				end
			end
		end
		if biome.path ~= "" then
			local ways = {}
			addAll(ways, lay.path)
			for i = 1, #lay.branches do
				addAll(ways, lay.branches[i])
			end
			local pathFloor = w:floorIndex(biome.path)
			floor:paintAround(layer, ways, open, pathFloor, PATH_LAYER)
			addLaid(pathFloor)
		end
		paintPreviews()
		local harming = {}
		for i = 1, #laid do
			if harms(laid[i]) then
				harming[#harming + 1] = laid[i]
			end
		end
		floor:absorb(layer, site.base, harming, 2)
	else
		paintPreviews()
	end

	w:walls(walls, site.wallSet)
	local edge = if biome ~= nil and biome.blend then w:edgeIndex(biome.edgeMask) else nil
	w:floors(floor, layer, edge, stream)

	local harming = {}
	for i = 1, #laid do
		if harms(laid[i]) then
			harming[#harming + 1] = laid[i]
		end
	end
	return { gates = gateWalls, previews = previews, harming = harming }
end

return floors

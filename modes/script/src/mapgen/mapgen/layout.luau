--!strict
-- Where a generated level's floor is open: one diamond room, or a winding
-- level of diagonal corridors with chambers at its turns, side branches
-- ending in rooms, and loops that make second ways round. Pieces never come
-- near one another except where they join, so corridors never merge. The
-- layout draws only from its own stream, so a seed lays the same level.
--
-- Lists are walked with numeric loops only: no table's key order reaches a
-- draw or a list.

local util = require("util")

local ROW, OFF = 4096, 2048

local DIAMOND, HALL, CROSS, RING, PILLARS, CAVERN = 0, 1, 2, 3, 4, 5

-- The usable wall grid: room is left round the map's edge for its walls.
local LOW, HIGH = 10, 244
-- Two separate pieces keep this much more apart than their radii.
local GAP = 6
-- The route's last blobs a new segment may come near: it starts from them.
local JOINT = 10
local DIAGONALS = { { 1, 1 }, { 1, -1 }, { -1, 1 }, { -1, -1 } }
local START_RADIUS = 6
-- Room for any chamber round a route cell.
local ROUTE_MARGIN = 12

local BUILT_ARENA = { { 40, PILLARS }, { 75, RING }, { 100, HALL } }
local BUILT_ROOM = { { 35, HALL }, { 55, PILLARS }, { 70, CROSS }, { 85, RING }, { 100, DIAMOND } }
local NATURAL = { { 60, CAVERN }, { 85, DIAMOND }, { 100, HALL } }
local OPEN = { { 50, CAVERN }, { 80, DIAMOND }, { 100, HALL } }

type Range = { number }
type Measures = {
	segment: Range,
	room: Range,
	arena: Range,
	branch: Range,
	side: Range,
	branchWidth: number,
	extraEnd: number,
}

local MEASURES: { [string]: Measures } = {
	Built = {
		segment = { 9, 16 },
		room = { 7, 11 },
		arena = { 12, 15 },
		branch = { 7, 14 },
		side = { 4, 8 },
		branchWidth = 2,
		extraEnd = 0,
	},
	Open = {
		segment = { 12, 22 },
		room = { 11, 15 },
		arena = { 16, 20 },
		branch = { 9, 16 },
		side = { 5, 9 },
		branchWidth = 3,
		extraEnd = 2,
	},
	Natural = {
		segment = { 10, 18 },
		room = { 8, 12 },
		arena = { 13, 16 },
		branch = { 7, 14 },
		side = { 4, 8 },
		branchWidth = 2,
		extraEnd = 0,
	},
}

local layout = {}
layout.DIAMOND, layout.HALL, layout.CROSS, layout.RING, layout.PILLARS, layout.CAVERN =
	DIAMOND, HALL, CROSS, RING, PILLARS, CAVERN

local function key(x: number, y: number): number
	return x * ROW + y + OFF
end

local function inBounds(x: number, y: number, margin: number): boolean
	return x >= LOW + margin and x <= HIGH - margin and y >= LOW + margin and y <= HIGH - margin
end

local function between(rng: any, lo: number, hi: number): number
	return lo + rng:next() % math.max(1, hi - lo + 1)
end

local function shapeFor(roll: number, odds: { { number } }): number
	for i = 1, #odds do
		if roll < odds[i][1] then
			return odds[i][2]
		end
	end
	return odds[#odds][2]
end

local function pickShape(style: string, radius: number, arena: boolean, isEnd: boolean, rng: any): number
	local roll = rng:next() % 100
	local odds
	if style == "Built" then
		odds = if arena then BUILT_ARENA else BUILT_ROOM
	elseif style == "Natural" then
		odds = NATURAL
	else
		odds = OPEN
	end
	local shape = shapeFor(roll, odds)
	if isEnd and shape ~= HALL and shape ~= PILLARS then
		-- Straight back walls for an exit.
		if style == "Built" and rng:next() % 2 == 0 then
			shape = HALL
		else
			shape = DIAMOND
		end
	end
	if (shape == RING and radius < 10) or (shape == PILLARS and radius < 8) then
		shape = HALL
	end
	if shape == CROSS and radius < 6 then
		shape = DIAMOND
	end
	return shape
end

local function room(x: number, y: number, radius: number)
	return { x = x, y = y, radius = radius, shape = DIAMOND, a = 0, b = 0, seed = 0 }
end

function layout.diamond(cx: number, cy: number, radius: number)
	local plot = gen.plot()
	local r = room(cx, cy, radius - 2)
	plot:add(r)
	return {
		open = plot:carve({}, 0, key(cx, cy), 0, false),
		path = { key(cx, cy) },
		branches = {},
		loops = {},
		start = r,
		finish = r,
		chambers = { r },
		sideRooms = {},
	}
end

function layout.winding(p)
	local segments = p.segments or 0
	local style = p.style or "Natural"
	local m = MEASURES[style] or MEASURES.Natural
	local widest = math.max(2, p.corridor or 0)
	local chamberEvery = math.max(1, p.chamberEvery or 2)
	local rng = gen.mt19937(util.hash(p.seed or 0, 2654435761, 5))

	local plot = gen.plot()
	local route = gen.plot()
	local path, xs, ys = {}, {}, {}
	local function routeCell(x: number, y: number)
		path[#path + 1] = key(x, y)
		xs[#xs + 1] = x
		ys[#ys + 1] = y
		route:point(x, y)
	end

	local start = room(LOW + ROUTE_MARGIN + 2, 128, START_RADIUS)
	local chambers = { start }
	plot:add(start, 1)
	routeCell(start.x, start.y)

	local function since(span: number): number
		local n = plot:count()
		return if n > span then n - span else 0
	end

	local function corridorWidth(): number
		if style == "Built" then
			return if rng:next() % 4 == 0 then math.min(3, widest) else 2
		end
		return between(rng, 2, widest)
	end

	local ax, ay = start.x, start.y
	local lastWay = nil
	local slack = 0
	for s = 0, segments - 1 do
		local laid = false
		for attempt = 1, 24 do
			local ways = {}
			for d = 1, #DIAGONALS do
				local way = DIAGONALS[d]
				local back = lastWay ~= nil and way[1] == -lastWay[1] and way[2] == -lastWay[2]
				local northOnly = s == segments - 1 and attempt <= 16
				if not back and (not northOnly or way[2] == -1) then
					ways[#ways + 1] = way
					if way[1] == 1 then
						ways[#ways + 1] = way
					end
				end
			end
			if #ways > 0 then
				local way = ways[rng:next() % #ways + 1]
				local length = between(rng, m.segment[1], m.segment[2])
				local width = corridorWidth()
				local cells = plot:run(ax, ay, way[1], way[2], length, ROUTE_MARGIN, width, GAP, since(JOINT + slack), 1)
				if cells then
					for i = 1, #cells do
						local x, y = util.xy(cells[i])
						routeCell(x, y)
					end
					ax, ay = util.xy(cells[#cells])
					lastWay = way
					slack = 0
					laid = true
					break
				end
			end
		end
		if not laid then
			break -- boxed in: the route ends here
		end
		if (s + 1) % chamberEvery == 0 and s + 1 < segments then
			local arena = rng:next() % 4 == 0
			local range = if arena then m.arena else m.room
			local radius = between(rng, range[1], range[2])
			for r = radius, 4, -1 do
				local shape = pickShape(style, r, arena, false, rng)
				local chamber = gen.room(rng, ax, ay, r, shape)
				local margin = chamber.radius // 2 + 2
				if
					inBounds(ax, ay, chamber.radius + 2)
					and plot:clear(ax, ay, chamber.radius, GAP, since(JOINT + margin))
				then
					chambers[#chambers + 1] = chamber
					plot:add(chamber)
					slack = margin + 1
					break
				end
			end
		end
	end

	-- The end chamber, as big as fits.
	local finish = nil
	for r = math.max(3, (p.endRadius or 0) + m.extraEnd), 3, -1 do
		local chamber = gen.room(rng, ax, ay, r, pickShape(style, r, false, true, rng))
		if
			inBounds(ax, ay, chamber.radius + 2)
			and plot:clear(ax, ay, chamber.radius, GAP, since(JOINT + chamber.radius // 2 + 2))
		then
			finish = chamber
			break
		end
	end
	if not finish then
		finish = room(ax, ay, 3)
	end
	chambers[#chambers + 1] = finish
	plot:add(finish)

	-- Side branches from between the route's first and last sixths.
	local branches, sideRooms = {}, {}
	local n = #path
	if n > 20 then
		local wanted = 2 + segments // 2
		for _ = 1, 240 do
			if #branches >= wanted then
				break
			end
			local i = n // 6 + rng:next() % (n * 2 // 3) + 1
			local dx, dy = xs[i + 1] - xs[i], ys[i + 1] - ys[i]
			local wx, wy
			if rng:next() % 2 == 0 then
				wx, wy = dx, -dy
			else
				wx, wy = -dx, dy
			end
			local length = between(rng, m.branch[1], m.branch[2])
			local radius = between(rng, m.side[1], m.side[2])
			local side = gen.room(rng, 0, 0, radius, pickShape(style, radius, false, false, rng))
			local x, y = xs[i], ys[i]
			local cells =
				plot:spur(x, y, wx, wy, length, side.radius + 3, m.branchWidth, GAP, side, 5, x, y, 12, 1)
			if cells then
				branches[#branches + 1] = cells
				sideRooms[#sideRooms + 1] = side
			end
		end
	end

	-- Loops: an L of two diagonal runs from one part of the route to a far one.
	local loops = {}
	if segments >= 8 and n > 60 then
		local wanted = 1 + segments // 8
		local endsOf = {}
		for _ = 1, 300 do
			if #loops >= wanted then
				break
			end
			local i = n // 8 + rng:next() % (n // 2) + 1
			local ends = endsOf[i]
			if ends == nil then
				ends = route:lEnds(i, 30, 8, 12, 44, 3)
				endsOf[i] = ends
			end
			if #ends > 0 then
				local j = ends[rng:next() % #ends + 1]
				local uFirst = rng:next() % 2 == 0
				local width = corridorWidth()
				local cells =
					plot:lRun(xs[i], ys[i], xs[j], ys[j], uFirst, width, width + 2, GAP, 14, route, width + 2, 6)
				if cells then
					loops[#loops + 1] = cells
				end
			end
		end
	end

	-- The floor: blocks and pillars stand only where no way passes within two
	-- cells, and never in the start chamber.
	local ways = {}
	local function addWays(list)
		for i = 1, #list do
			ways[#ways + 1] = list[i]
		end
	end
	addWays(path)
	for i = 1, #branches do
		addWays(branches[i])
	end
	for i = 1, #loops do
		addWays(loops[i])
	end
	local open = plot:carve(ways, 2, key(start.x, start.y), START_RADIUS + 2)

	return {
		open = open,
		path = path,
		branches = branches,
		loops = loops,
		start = start,
		finish = finish,
		chambers = chambers,
		sideRooms = sideRooms,
	}
end

return layout

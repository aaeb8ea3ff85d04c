--!strict
-- A winding level's vaults, locked doors, ambushes, traps, mana obelisks and
-- fire skulls, built the way the stock quest maps build theirs: objects
-- wired by the map's script, each script function named after the thing it
-- serves. `plan` runs before the walls are fitted and takes the features'
-- wall cells out of the floor; `place` puts their objects, groups and script
-- in once the floor is laid. One stream for both, drawn in one fixed order.

local util = require("util")

local SIDES = util.SIDES
local SIDE_DX, SIDE_DY = util.SIDE_DX, util.SIDE_DY
local chebyshev, centre = util.chebyshev, util.centre
local worldX, worldY = util.worldX, util.worldY

-- A line across a corridor reaches this far each way.
local ACROSS = 8
-- The object a builtin is given for the one whose handler runs.
local SELF = -2
local MILD = { "SPELL_SLOW", "SPELL_CONFUSE", "SPELL_POISON" }
local HARD = { "SPELL_FIREBALL", "SPELL_SHOCK", "SPELL_METEOR" }
local TRAP_NAMES = { "spikes", "glyph", "arrows", "fist", "crumble", "crusher" }

local features = {}

local function isStep(d: number): boolean
	return d == SIDES[1] or d == SIDES[2] or d == SIDES[3] or d == SIDES[4]
end

local function lineAcross(open, at: number, d: number, gone: any)
	return open:lineAcross(at, d, ACROSS, gone)
end

local function range(n: number): { number }
	local list = {}
	for i = 1, n do
		list[i] = i
	end
	return list
end

local function planVaults(lay, count: number, rng)
	local vaults = {}
	local order = range(#lay.sideRooms)
	rng:shuffle(order)
	local floor = lay.open:clone()
	local s, e = centre(lay.start), centre(lay.finish)
	local shut: { [number]: boolean } = {}
	for oi = 1, #order do
		if #vaults >= count then
			break
		end
		local i = order[oi]
		local branch = lay.branches[i]
		if branch == nil then
			break
		end
		local room = lay.sideRooms[i]
		local rc = centre(room)
		local nb = #branch
		if nb >= 6 then
			local j = nb // 3 + 1
			while j < nb and j <= (2 * nb) // 3 + 1 do
				local here = branch[j]
				local d = branch[j + 1] - here
				if isStep(d) then
					local line = lineAcross(floor, here, d, nil)
					if #line >= 1 and #line <= 7 and chebyshev(here, rc) > room.radius + 1 then
						local reached = floor:reach(s, line)
						local ok = not reached:has(rc) and reached:has(e)
						for k = 1, #lay.path do
							ok = ok and (not floor:has(lay.path[k]) or reached:has(lay.path[k]))
						end
						for k = 1, #lay.chambers do
							ok = ok and reached:has(centre(lay.chambers[k]))
						end
						for k = 1, #lay.sideRooms do
							if k ~= i and not shut[k] then
								ok = ok and reached:has(centre(lay.sideRooms[k]))
							end
						end
						if ok then
							vaults[#vaults + 1] = { room = room, plug = line }
							shut[i] = true
							for k = 1, #line do
								floor:remove(line[k])
							end
							break
						end
					end
				end
				j += 1
			end
		end
	end
	return vaults
end

local function planDoors(lay, count: number, rng)
	local doors = {}
	local path = lay.path
	local n = #path
	if n < 40 then
		return doors
	end
	local floor = lay.open:clone()
	local s, e = centre(lay.start), centre(lay.finish)
	local span = (2 * n) // 5
	local tries = 0
	while tries < 80 and #doors < count do
		tries += 1
		local k = span + rng:next() % span
		if k + 1 < n then
			local here = path[k + 1]
			local d = path[k + 2] - here
			if isStep(d) then
				local line = lineAcross(floor, here, d, nil)
				local farEnough = true
				for i = 1, #doors do
					farEnough = farEnough and chebyshev(here, doors[i].leaves[1].gap) >= 12
				end
				if #line >= 3 and #line <= 7 and chebyshev(here, e) > lay.finish.radius + 3 and farEnough then
					local along = if SIDE_DX[d] == SIDE_DY[d] then 4095 else 4097
					local inLine = function(c: number): boolean
						for i = 1, #line do
							if line[i] == c then
								return true
							end
						end
						return false
					end
					local gaps = { here }
					if #line >= 4 or rng:next() % 2 == 0 then
						if inLine(here + along) then
							gaps = { here, here + along }
						elseif inLine(here - along) then
							gaps = { here - along, here }
						end
					end
					local reached = floor:reach(s, line)
					if not reached:has(e) then
						local candidates = {}
						for i = 1, #lay.sideRooms do
							local rc = centre(lay.sideRooms[i])
							if reached:has(rc) and chebyshev(rc, s) >= 10 then
								candidates[#candidates + 1] = rc
							end
						end
						if #candidates == 0 then
							for i = 1, k - 8 do
								local c = path[i]
								if chebyshev(c, s) >= 10 and chebyshev(c, here) >= 8 and reached:has(c) then
									candidates[#candidates + 1] = c
								end
							end
						end
						if #candidates > 0 then
							local wallCells = {}
							for i = 1, #line do
								local gap = false
								for g = 1, #gaps do
									gap = gap or gaps[g] == line[i]
								end
								if not gap then
									wallCells[#wallCells + 1] = line[i]
								end
							end
							local leaves = {}
							for g = 1, #gaps do
								local x, y = util.xy(gaps[g])
								if g == 1 then
									leaves[g] = {
										gap = gaps[g],
										direction = if along == 4095 then 8 else 16,
										hingeX = x,
										hingeY = if along == 4095 then y + 1 else y,
									}
								else
									leaves[g] = {
										gap = gaps[g],
										direction = if along == 4095 then 24 else 0,
										hingeX = x + 1,
										hingeY = if along == 4095 then y else y + 1,
									}
								end
							end
							doors[#doors + 1] = {
								walls = wallCells,
								leaves = leaves,
								key = candidates[rng:next() % #candidates + 1],
							}
							for i = 1, #wallCells do
								floor:remove(wallCells[i])
							end
						end
					end
				end
			end
		end
	end
	return doors
end

local function planAmbushes(lay, count: number, rng)
	local ambushes = {}
	if #lay.chambers < 3 then
		return ambushes
	end
	local order = {}
	for i = 2, #lay.chambers - 1 do
		order[#order + 1] = i
	end
	rng:shuffle(order)
	local floor = lay.open:clone()
	local path = lay.path
	local n = #path
	local s, e = centre(lay.start), centre(lay.finish)
	for oi = 1, #order do
		if #ambushes >= count then
			break
		end
		local room = lay.chambers[order[oi]]
		local rc = centre(room)
		local ic = util.find(path, rc)
		if ic ~= nil then
			local function lineAt(k: number)
				if k >= n then
					return nil
				end
				local d = path[k + 1] - path[k]
				if not isStep(d) then
					return nil
				end
				local line = lineAcross(floor, path[k], d, nil)
				if #line < 1 or #line > 7 then
					return nil
				end
				for i = 1, #line do
					if chebyshev(line[i], rc) <= room.radius + 1 then
						return nil
					end
				end
				return line
			end
			local kin, lineIn = nil, nil
			for k = ic - 1, math.max(2, ic - 30), -1 do
				lineIn = lineAt(k)
				if lineIn then
					kin = k
					break
				end
			end
			local lineOut = nil
			local k = ic + 1
			while k < n and k - ic <= 30 do
				lineOut = lineAt(k)
				if lineOut then
					break
				end
				k += 1
			end
			if kin ~= nil and lineIn and lineOut and kin + 3 < ic then
				local walls = {}
				for i = 1, #lineIn do
					walls[#walls + 1] = lineIn[i]
				end
				for i = 1, #lineOut do
					walls[#walls + 1] = lineOut[i]
				end
				local inside = floor:reach(rc, walls)
				if not inside:has(s) and not inside:has(e) and inside:count() <= 2500 then
					local triggers = {}
					if kin + 4 <= n and isStep(path[kin + 4] - path[kin + 3]) then
						local across = lineAcross(floor, path[kin + 3], path[kin + 4] - path[kin + 3], gen.cells(walls))
						triggers = across
					end
					local allInside = #triggers >= 1 and #triggers <= 20
					for i = 1, #triggers do
						allInside = allInside and inside:has(triggers[i])
					end
					if allInside then
						ambushes[#ambushes + 1] = { room = room, walls = walls, triggers = triggers, inside = inside }
						for i = 1, #walls do
							floor:remove(walls[i])
						end
					end
				end
			end
		end
	end
	return ambushes
end

function features.plan(lay, p)
	local rng = gen.minstd(util.hash(p.seed, 40503, 7))
	local vaults, doors, ambushes = {}, {}, {}
	if p.winding and p.puzzles > 0 then
		vaults = planVaults(lay, p.puzzles, rng)
		for i = 1, #vaults do
			for j = 1, #vaults[i].plug do
				lay.open:remove(vaults[i].plug[j])
			end
		end
	end
	if p.winding and p.doors > 0 then
		doors = planDoors(lay, p.doors, rng)
		for i = 1, #doors do
			for j = 1, #doors[i].walls do
				lay.open:remove(doors[i].walls[j])
			end
		end
	end
	if p.winding and p.ambushes > 0 then
		ambushes = planAmbushes(lay, p.ambushes, rng)
		for i = 1, #ambushes do
			for j = 1, #ambushes[i].walls do
				lay.open:remove(ambushes[i].walls[j])
			end
		end
	end
	local secret, vaultRooms = {}, {}
	for i = 1, #vaults do
		vaultRooms[#vaultRooms + 1] = vaults[i].room
		for j = 1, #vaults[i].plug do
			secret[#secret + 1] = vaults[i].plug[j]
		end
	end
	for i = 1, #ambushes do
		for j = 1, #ambushes[i].walls do
			secret[#secret + 1] = ambushes[i].walls[j]
		end
	end
	return {
		secret = secret,
		vaultRooms = vaultRooms,
		lay = lay,
		rng = rng,
		vaults = vaults,
		doors = doors,
		ambushes = ambushes,
	}
end

function features.place(site, w)
	local plan = site.plan
	local lay, rng = plan.lay, plan.rng
	local open = lay.open
	local path = lay.path
	local used = site.used
	local script = w:script()
	local s, e = centre(lay.start), centre(lay.finish)
	local serial = 0
	local crumbled: { number } = {}
	local reachedCount: number? = nil
	local monsters = site.monsters
	local placed: { string } = {}
	local fifth = gen.f32(gen.f32(0.2) * 23)

	local function nameOf(kind: string): string
		serial += 1
		return kind .. serial
	end
	local function note(kind: string)
		placed[#placed + 1] = kind
	end
	local function unused(c: number): boolean
		return open:has(c) and not used:has(c)
	end
	local function unusedAround(c: number): boolean
		return gen.unusedAround(open, used, c)
	end
	local function spotNear(near: number, from: number, to: number): number?
		local spots = gen.spotsNear(path, near, from, to, open, used, s, 4)
		if #spots == 0 then
			return nil
		end
		return spots[rng:next() % #spots + 1]
	end
	local function claim(c: number, around: number)
		used:addSquare(c, around)
	end
	local function rearm(): string
		if not script:has("TrapRearm") then
			script:fn("TrapRearm", 1, 0):loadLocal(0):call("ObjectOn")
		end
		return "TrapRearm"
	end
	local function at(c: number): (number, number)
		return worldX(c), worldY(c)
	end
	local function plate(size: number, pressed: string)
		return { size = size, pressed = pressed }
	end
	local function onWall(wc: number, front: number): (number, number)
		local d = front - wc
		return gen.f32(worldX(wc) + fifth * SIDE_DX[d]), gen.f32(worldY(wc) + fifth * SIDE_DY[d])
	end
	local function openGroup(f, name: string)
		f:pushString(name):call("WallGroup"):call("WallGroupOpen")
	end

	-- Vaults.
	for vi = 1, #plan.vaults do
		local vault = plan.vaults[vi]
		local name = nameOf("Vault")
		for i = 1, #vault.plug do
			w:secretWall(vault.plug[i], false)
		end
		w:wallGroup(name, vault.plug)
		local rc = centre(vault.room)
		if unused(rc) then
			used:add(rc)
			local x, y = at(rc)
			w:thing("RewardMarkerPlus", x, y, {})
		end
		local mid, best = vault.plug[1], chebyshev(vault.plug[1], s)
		for i = 2, #vault.plug do
			local d = chebyshev(vault.plug[i], s)
			if d < best then
				mid, best = vault.plug[i], d
			end
		end
		local done = false
		if rng:next() % 2 == 0 then
			local spots = {}
			local tries = 0
			while tries < 60 and #spots < 3 do
				tries += 1
				local c = spotNear(mid, 4 + 2 * #spots, 18)
				if c ~= nil then
					local apart = true
					for i = 1, #spots do
						apart = apart and chebyshev(c, spots[i]) >= 4
					end
					if apart then
						spots[#spots + 1] = c
						claim(c, 1)
					end
				end
			end
			if #spots == 3 then
				local runes = script:global(name .. "Runes")
				for i = 1, 3 do
					local x, y = at(spots[i])
					w:thing("PressurePlate", x, y, { trigger = plate(40, name .. "Rune") })
				end
				local f = script:fn(name .. "Rune")
				f:pushInt(SELF):call("ObjectOff")
				f:storeGlobal(runes):loadGlobal(runes):pushInt(1):op("IntAdd"):endStore()
				f:loadGlobal(runes):pushInt(3):op("IntLt"):jumpIf("wait")
				openGroup(f, name)
				f:pushString("GeneralPrint:MsgSeWallOpen"):call("PrintToAll")
				f:label("wait")
				note("runes")
				done = true
			end
		end
		if not done then
			local c = spotNear(mid, 8, 30)
			if c ~= nil then
				claim(c, 1)
				local x, y = at(c)
				w:thing("Lever1", x, y, { trigger = plate(0, name .. "Lever") })
				local f = script:fn(name .. "Lever")
				f:pushInt(SELF):call("ObjectOff")
				openGroup(f, name)
				f:pushString("GeneralPrint:MsgFarWallOpen"):call("PrintToAll")
				note("lever")
			else
				openGroup(script:fn("MapInitialize" .. name), name)
				note("open vault")
			end
		end
	end

	-- Obelisks.
	if site.obelisks > 0 and #lay.chambers > 2 then
		local order = {}
		for i = 2, #lay.chambers - 1 do
			order[#order + 1] = i
		end
		rng:shuffle(order)
		local standing = 0
		for oi = 1, #order do
			if standing >= site.obelisks then
				break
			end
			local room = lay.chambers[order[oi]]
			local c = gen.firstAround(centre(room), 2, math.max(2, room.radius - 2), open, used, true)
			if c ~= nil then
				claim(c, 1)
				local x, y = at(c)
				w:thing(site.obeliskType, x, y, {})
				standing += 1
				note("obelisk")
			end
		end
	end

	-- Locked doors.
	for di = 1, #plan.doors do
		local door = plan.doors[di]
		for li = 1, #door.leaves do
			local leaf = door.leaves[li]
			claim(leaf.gap, 1)
			w:thing(site.doorType, leaf.hingeX * 23, leaf.hingeY * 23, { door = { direction = leaf.direction, lock = 1 } })
		end
		local c = gen.firstAround(door.key, 0, 4, open, used, false)
		if c ~= nil then
			used:add(c)
			local x, y = at(c)
			w:thing("SilverKey", x, y, {})
		end
		note("door")
	end

	-- Ambushes.
	for ai = 1, #plan.ambushes do
		local ambush = plan.ambushes[ai]
		local name = nameOf("Ambush")
		for i = 1, #ambush.walls do
			w:secretWall(ambush.walls[i], true)
			claim(ambush.walls[i], 1)
		end
		w:wallGroup(name, ambush.walls)
		local cells = ambush.inside:list()
		rng:shuffle(cells)
		local cap = 3 + util.idiv(site.depth, 2)
		if cap < 0 then
			cap = 8
		end
		local wanted = math.min(#monsters // 3, cap, 8)
		local spots = {}
		for i = 1, #cells do
			if #spots >= wanted then
				break
			end
			local c = cells[i]
			local ok = unusedAround(c)
			for t = 1, #ambush.triggers do
				ok = ok and chebyshev(c, ambush.triggers[t]) >= 4
			end
			for j = 1, #spots do
				ok = ok and chebyshev(c, spots[j]) >= 2
			end
			if ok then
				spots[#spots + 1] = c
			end
		end
		if #spots >= 2 then
			local left = script:global(name .. "Left")
			local doneG = script:global(name .. "Done")
			script:setGlobalAtLoad(left, #spots)
			for i = 1, #spots do
				local kind = table.remove(monsters)
				local x, y = at(spots[i])
				w:thing(kind, x, y, { onDeath = name .. "Death" })
				claim(spots[i], 1)
			end
			local triggerIds = {}
			for i = 1, #ambush.triggers do
				local x, y = at(ambush.triggers[i])
				triggerIds[#triggerIds + 1] =
					w:thing("Trigger", x, y, { name = name .. "Trigger" .. (i - 1), trigger = plate(30, name .. "Start") })
				used:add(ambush.triggers[i])
			end
			w:objectGroup(name .. "Triggers", triggerIds)
			local sprung = script:global(name .. "Sprung")
			local kin = #path
			for k = 1, #path do
				local isWall = false
				for j = 1, #ambush.walls do
					isWall = isWall or ambush.walls[j] == path[k]
				end
				if isWall then
					kin = k - 1
					break
				end
			end
			local lever = nil
			for back = 3, 8 do
				if back > kin then
					break
				end
				local c = path[kin - back + 1]
				if not ambush.inside:has(c) and unusedAround(c) then
					lever = c
					break
				end
			end
			if lever ~= nil then
				claim(lever, 1)
				local x, y = at(lever)
				w:thing("Lever1", x, y, { trigger = { size = 0, pressed = name .. "Lever", released = name .. "Lever" } })
				script:fn(name .. "Lever"):loadGlobal(sprung):pushInt(1):op("IntLt"):jumpIf("end")
					:callScript(name .. "Open")
					:label("end")
				note("ambush lever")
			end
			local start = script:fn(name .. "Start")
			start:pushString(name .. "Triggers"):call("ObjectGroup"):call("ObjectGroupOff")
			start:loadGlobal(doneG):jumpIf("end"):setGlobal(sprung, 1)
			start:pushString(name):call("WallGroup"):call("WallGroupClose")
			start:pushInt(120):pushFunction(name .. "Open"):call("SecondTimer"):label("end")
			local death = script:fn(name .. "Death")
			death:storeGlobal(left):loadGlobal(left):pushInt(1):op("IntSub"):endStore()
			death:loadGlobal(left):pushInt(0):op("IntGt"):jumpIf("wait"):callScript(name .. "Open"):label("wait")
			local openFn = script:fn(name .. "Open")
			openFn:loadGlobal(doneG):jumpIf("end"):setGlobal(doneG, 1)
			openGroup(openFn, name)
			openFn:pushString("GeneralPrint:MsgWallLowered"):call("PrintToAll"):label("end")
			note("ambush")
		end
	end

	-- Traps.
	local candidates = {}
	for k = 1, #path - 6 do
		if chebyshev(path[k], s) >= 14 and chebyshev(path[k], e) >= 10 then
			candidates[#candidates + 1] = k
		end
	end
	local kinds = { 1, 2, 3 }
	if site.depth >= 2 then
		kinds[#kinds + 1] = 4
		kinds[#kinds + 1] = 5
	end
	if site.depth >= 3 then
		kinds[#kinds + 1] = 6
	end

	local function lineTrap(kind: number, k: number, c: number, d: number): boolean
		local line = lineAcross(open, c, d, nil)
		if #line < 1 or #line > 7 then
			return false
		end
		for i = 1, #line do
			local t = line[i]
			if used:has(t) or used:has(t + d) or used:has(t - d) then
				return false
			end
		end
		if kind == 1 then
			for i = 1, #line do
				local x, y = at(line[i])
				w:thing("PeriodicSpike", x, y, {})
				claim(line[i], 1)
			end
			return true
		elseif kind == 2 then
			local spell = if site.depth < 3 then MILD[rng:next() % 3 + 1] else HARD[rng:next() % 3 + 1]
			local x, y = at(c)
			w:thing("Glyph", x, y, { glyph = { x = x, y = y, spell = spell } })
			claim(c, 2)
			return true
		elseif kind == 3 then
			local shape = if SIDE_DX[d] == -SIDE_DY[d] then 0 else 1
			local mounts = site.backs:mounts(site.walls, shape, open, used, path, k + 2, k + 6, 3, 2, 3)
			if #mounts < 2 then
				return false
			end
			local name = nameOf("Arrows")
			local traps, plates = {}, {}
			local lanes = gen.cells()
			for i = 1, #mounts do
				local wc, front = site.backs:at(mounts[i])
				local x, y = onWall(wc, front)
				traps[#traps + 1] = w:thing(
					if shape == 0 then "ArrowTrap1" else "ArrowTrap2",
					x,
					y,
					{ name = name .. "Trap" .. (i - 1), enabled = false }
				)
				used:add(front)
				local step = front - wc
				local cell = front
				for _ = 1, 8 do
					if not open:has(cell) then
						break
					end
					lanes:add(cell)
					cell += step
				end
			end
			local laneCells = lanes:list()
			for i = 1, #laneCells do
				local x, y = at(laneCells[i])
				plates[#plates + 1] =
					w:thing("Trigger", x, y, { name = name .. "Plate" .. (i - 1), trigger = plate(30, name .. "Fire") })
				used:add(laneCells[i])
			end
			w:objectGroup(name .. "Traps", traps)
			w:objectGroup(name .. "Plates", plates)
			script
				:fn(name .. "Fire")
				:pushString(name .. "Plates")
				:call("ObjectGroup")
				:call("ObjectGroupOff")
				:pushString(name .. "Traps")
				:call("ObjectGroup")
				:call("ObjectGroupOn")
				:pushInt(45)
				:pushFunction(name .. "Off")
				:call("FrameTimer")
				:pushInt(120)
				:pushFunction(name .. "Rearm")
				:call("FrameTimer")
			script:fn(name .. "Off"):pushString(name .. "Traps"):call("ObjectGroup"):call("ObjectGroupOff")
			script:fn(name .. "Rearm"):pushString(name .. "Plates"):call("ObjectGroup"):call("ObjectGroupOn")
			return true
		elseif kind == 6 then
			local cx, cy = util.xy(c)
			local dx, dy = SIDE_DX[d], SIDE_DY[d]
			local ordered = {}
			for i = 1, #line do
				local tx, ty = util.xy(line[i])
				ordered[i] = { c = line[i], key = (tx - cx) * dx + (ty - cy) * -dy, order = i }
			end
			if #ordered < 5 then
				return false
			end
			table.sort(ordered, function(a, b)
				if a.key ~= b.key then
					return a.key < b.key
				end
				return a.order < b.order
			end)
			local a, b = ordered[2].c, ordered[#ordered - 1].c
			local name = nameOf("Crusher")
			local ax, ay = at(a)
			local block = w:thing("SpikeBlock", ax, ay, { name = name })
			w:thing("Mover", ax, ay, { enabled = false, mover = { speed = 10, extent = block, base = 1.875 } })
			local bx, by = at(b)
			local wa = w:waypoint(name .. "A", ax, ay)
			local wb = w:waypoint(name .. "B", bx, by)
			w:link(wa, wb)
			script:fn("MapInitialize" .. name):object(name):pushString(name .. "B"):call("Waypoint"):call("Move")
			for i = 1, #line do
				claim(line[i], 1)
			end
			return true
		end
		-- The fist.
		local name = nameOf("Fist")
		local x, y = at(c)
		w:thing("Trigger", x, y, { name = name, trigger = plate(40, name) })
		w:thing("ImaginaryCaster", x, y, { name = name .. "Caster" })
		claim(c, 2)
		local f = script:fn(name)
		f:pushInt(SELF):call("ObjectOff")
		f:pushString("SPELL_FIST"):object(name .. "Caster")
		f:call("GetCaller"):call("GetObjectX"):call("GetCaller"):call("GetObjectY"):call("CastSpellObjectLocation")
		f:pushInt(90):call("GetTrigger")
		f:pushFunction(rearm()):call("FrameTimerWithArg")
		return true
	end

	local function crumble(k: number, c: number): boolean
		local cx, cy = util.xy(c)
		local inChamber = false
		for i = 1, #lay.chambers do
			local room = lay.chambers[i]
			if room.radius >= 4 and math.abs(cx - room.x) + math.abs(cy - room.y) <= room.radius - 2 then
				inChamber = true
			end
		end
		if not inChamber then
			return false
		end
		local landing = if k >= 13 then path[k - 12] else path[1]
		local patch = gen.cells()
		for a = -1, 1 do
			for b = -1, 1 do
				patch:add(c + (a + b) * 4096 + (a - b))
			end
		end
		if patch:has(landing) or not open:has(landing) then
			return false
		end
		local cells = patch:list()
		for i = 1, #cells do
			if not unusedAround(cells[i]) then
				return false
			end
		end
		if reachedCount == nil then
			reachedCount = open:reach(s):count()
		end
		local gone = {}
		for i = 1, #crumbled do
			gone[#gone + 1] = crumbled[i]
		end
		for i = 1, #cells do
			gone[#gone + 1] = cells[i]
		end
		if open:reach(s, gone):count() ~= (reachedCount :: number) - #gone then
			return false
		end
		crumbled = gone
		local lx, ly = util.xy(landing)
		for i = 1, #cells do
			local x, y = at(cells[i])
			w:thing("PitCrumblingFloor", x, y, {
				enabled = false,
				status = 2,
				hole = { fallX = lx * 23 + 11, fallY = ly * 23 + 11, timeout = 4 },
			})
			claim(cells[i], 1)
		end
		return true
	end

	for _ = 1, site.traps do
		if #candidates == 0 then
			break
		end
		for _ = 1, 40 do
			local k = candidates[rng:next() % #candidates + 1]
			local c = path[k]
			local d = path[k + 1] - c
			if isStep(d) then
				local kind = kinds[rng:next() % #kinds + 1]
				local ok = if kind == 5 then crumble(k, c) else lineTrap(kind, k, c, d)
				if ok then
					note(TRAP_NAMES[kind])
					break
				end
			end
		end
	end

	-- Skulls.
	if site.depth >= 4 and #lay.chambers > 2 then
		local room = lay.chambers[2 + rng:next() % (#lay.chambers - 2)]
		local wanted = if site.depth >= 8 then 2 else 1
		local near = site.backs:near(centre(room), room.radius)
		local standing = 0
		for i = 1, #near do
			if standing >= wanted then
				break
			end
			local wc, front = site.backs:at(near[i])
			if unused(front) then
				local x, y = onWall(wc, front)
				w:thing(if site.walls:get(wc) == 0 then "Skull4" else "Skull3", x, y, {})
				claim(front, 2)
				standing += 1
			end
		end
		if standing > 0 then
			note("skulls")
		end
	end

	return { monsters = monsters, placed = placed }
end

return features

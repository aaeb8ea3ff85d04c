--!strict
-- The generator's arithmetic over plain numbers. A cell is one number,
-- x * 4096 + y + 2048 with y from -2048 to 2047, so that numeric order is the
-- order of (x, then y) and a neighbour is always the same constant away.
-- Whole-number division truncates toward zero, as native integer arithmetic
-- does (Luau's own // floors); unsigned 32-bit sums and products wrap.
--
-- Two rules every generator script keeps: no power operator anywhere (under
-- some rounding modes the platform's power function is inexact even for
-- powers of two, so powers are written out as literals), and every float a
-- script stores goes through gen.f32.

local ROW = 4096
local YOFF = 2048
local U32 = 4294967296

local util = {}

util.ROW = ROW

-- The four edge neighbours as steps, NE, SE, SW, NW: the bit order of the
-- walls' shapes.
util.SIDES = { 4095, 4097, -4095, -4097 }
-- The four cells two away in a straight line, N, E, S, W: they touch a cell
-- only at a corner.
util.CORNERS = { -2, 8192, 2, -8192 }
util.SIDE_DX = { [4095] = 1, [4097] = 1, [-4095] = -1, [-4097] = -1 }
util.SIDE_DY = { [4095] = -1, [4097] = 1, [-4095] = 1, [-4097] = -1 }

function util.cell(x: number, y: number): number
	return x * ROW + y + YOFF
end

function util.x(k: number): number
	return k // ROW
end

function util.y(k: number): number
	return k - (k // ROW) * ROW - YOFF
end

function util.xy(k: number): (number, number)
	local x = k // ROW
	return x, k - x * ROW - YOFF
end

function util.step(dx: number, dy: number): number
	return dx * ROW + dy
end

function util.manhattan(a: number, b: number): number
	local ax, bx = a // ROW, b // ROW
	return math.abs(ax - bx) + math.abs((a - ax * ROW) - (b - bx * ROW))
end

function util.chebyshev(a: number, b: number): number
	local ax, bx = a // ROW, b // ROW
	return math.max(math.abs(ax - bx), math.abs((a - ax * ROW) - (b - bx * ROW)))
end

-- A chamber's centre as a key.
function util.centre(room: { x: number, y: number }): number
	return room.x * ROW + room.y + YOFF
end

-- The centre of the cell in world units, where every placed thing stands:
-- 23 units a cell and half a cell, exact in single precision on the grid.
function util.worldX(k: number): number
	return (k // ROW) * 23 + 11.5
end

function util.worldY(k: number): number
	return (k - (k // ROW) * ROW - YOFF) * 23 + 11.5
end

function util.allIn(list: { number }, set: { [number]: any }): boolean
	for _, c in ipairs(list) do
		if not set[c] then
			return false
		end
	end
	return true
end

function util.find(list: { any }, v: any): number?
	for i, e in ipairs(list) do
		if e == v then
			return i
		end
	end
	return nil
end

-- Both checkerboard colours of the square of radius r round c.
function util.insertSquare(set: { [number]: boolean }, c: number, r: number)
	for dx = -r, r do
		for dy = -r, r do
			set[c + dx * ROW + dy] = true
		end
	end
end

function util.idiv(a: number, b: number): number
	if (a >= 0) == (b > 0) then
		return math.abs(a) // math.abs(b)
	end
	return -(math.abs(a) // math.abs(b))
end

function util.irem(a: number, b: number): number
	return a - util.idiv(a, b) * b
end

function util.u32(v: number): number
	return v % U32
end

-- How seeds are mixed into a module's own stream.
function util.hash(a: number, b: number, c: number): number
	return (gen.mul32(a, b) + c) % U32
end

return util

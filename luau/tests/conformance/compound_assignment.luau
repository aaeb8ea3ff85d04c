local x = 10
x += 5; assert(x == 15)
x -= 3; assert(x == 12)
x *= 2; assert(x == 24)
x /= 4; assert(x == 6)
x //= 4; assert(x == 1)
x = 17
x %= 5; assert(x == 2)
x ^= 3; assert(x == 8)
local s = "a"
s ..= "b"; s ..= 1
assert(s == "ab1")

-- The right side is one expression, evaluated after the target is read.
local y = 2
y *= 1 + 2
assert(y == 6)

-- The table and the key are evaluated once.
local calls = 0
local t = {0, 0, 0}
local function key() calls += 1; return 2 end
t[key()] += 10
assert(calls == 1 and t[2] == 10)
t[key()] ..= "x"
assert(calls == 2 and t[2] == "10x")

local objCalls = 0
local holder = {inner = {n = 1}}
local function get() objCalls += 1; return holder.inner end
get().n += 4
assert(objCalls == 1 and holder.inner.n == 5)
get().n //= 2
assert(objCalls == 2 and holder.inner.n == 2)

-- Globals and fields through metamethods.
counterGlobal = 1
counterGlobal += 1
assert(counterGlobal == 2)
local log = {}
local proxy = setmetatable({}, {
  __index = function(_, k) table.insert(log, "get " .. k); return 1 end,
  __newindex = function(_, k, v) table.insert(log, "set " .. k .. "=" .. v) end,
})
proxy.a += 1
assert(#log == 2 and log[1] == "get a" and log[2] == "set a=2")

-- The value may reassign the target's variable: the old table still gets the result.
local box = {v = 1}
local first = box
box.v += (function() box = {v = 100}; return 1 end)()
assert(first.v == 2 and box.v == 100)

-- Nested tables with string and numeric keys.
local grid = {{1, 2}, {3, 4}}
grid[2][1] += grid[1][2]
assert(grid[2][1] == 5)
grid["extra"] = 1
grid["extra"] += 1
assert(grid.extra == 2)

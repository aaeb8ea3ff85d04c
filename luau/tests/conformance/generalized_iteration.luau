-- a table iterates without pairs: array part in order first.
local list = {10, 20, 30}
local seen = {}
for i, v in list do seen[i] = v end
assert(seen[1] == 10 and seen[2] == 20 and seen[3] == 30)

local map = {a = 1, b = 2}
local total, keys = 0, 0
for k, v in map do total += v; keys += 1 end
assert(total == 3 and keys == 2)

-- order matches pairs.
local mixed = {1, 2, x = 3, y = 4, 5}
local orderA, orderB = {}, {}
for k in mixed do table.insert(orderA, k) end
for k in pairs(mixed) do table.insert(orderB, k) end
assert(#orderA == #orderB)
for i = 1, #orderA do assert(orderA[i] == orderB[i]) end

-- __iter decides the iteration.
local range = setmetatable({}, {__iter = function(self)
  local i = 0
  return function()
    i += 1
    if i <= 3 then return i, i * i end
  end
end})
local squares = {}
for i, sq in range do squares[i] = sq end
assert(#squares == 3 and squares[3] == 9)

-- __index is ignored by the default walk.
local withIndex = setmetatable({1}, {__index = function() return "x" end})
local count = 0
for _ in withIndex do count += 1 end
assert(count == 1)

-- ordinary iterator functions still work.
local n = 0
for _, v in ipairs({5, 6}) do n += v end
for _ in pairs({a = 1}) do n += 1 end
for k, v in next, {7} do n += v end
local function gen(s, c) if c < s then return c + 1 end end
for i in gen, 3, 0 do n += i end
assert(n == 11 + 1 + 7 + 6)

-- iterating nil fails with a clear error.
local ok, err = pcall(function() for _ in nil do end end)
assert(not ok and string.find(err, "attempt to iterate over a nil value"))

-- a table with __call is called as the iterator.
local calls = 0
local callable = setmetatable({}, {__call = function(self, s, c)
  calls += 1
  if calls <= 2 then return calls end
end})
local got = 0
for v in callable do got += v end
assert(got == 3)

-- break and continue inside generalised loops.
local sum = 0
for _, v in {1, 2, 3, 4, 5} do
  if v == 2 then continue end
  if v == 5 then break end
  sum += v
end
assert(sum == 8)

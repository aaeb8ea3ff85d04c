assert(7 // 2 == 3)
assert(-7 // 2 == -4)
assert(7 // -2 == -4)
assert(-7 // -2 == 3)
assert(7.5 // 2 == 3)
assert(-0.5 // 1 == -1)
assert(1 // 0 == math.huge)
assert(-1 // 0 == -math.huge)
local nan = 0 // 0
assert(nan ~= nan)
-- precedence: like * and /, left to right.
assert(10 // 3 * 3 == 9)
assert(2 + 7 // 2 == 5)
assert(20 // 2 // 3 == 3)
assert(-(7 // 2) == -3)
assert(- 7 // 2 == -4)
-- strings convert to numbers.
assert("9" // 2 == 4)
-- __idiv on tables.
local v = setmetatable({}, {__idiv = function(a, b) return "idiv" end})
assert(v // 1 == "idiv" and 1 // v == "idiv")
-- errors name the operation.
local ok, err = pcall(function() return {} // 1 end)
assert(not ok and string.find(err, "attempt to perform arithmetic %(idiv%) on table and number"))
local ok2, err2 = pcall(function() return nil // nil end)
assert(not ok2 and string.find(err2, "on nil"))

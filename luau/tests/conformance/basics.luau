-- Everything of Lua 5.1 still works.
local function sum(...)
  local total = 0
  for i = 1, select("#", ...) do
    total = total + select(i, ...)
  end
  return total
end
assert(sum(1, 2, 3) == 6)
assert(sum() == 0)

local t = {1, 2, 3; x = "a", ["y z"] = true, [10] = 10,}
assert(#t == 3 and t.x == "a" and t["y z"] and t[10] == 10)

local a, b, c = (function() return 1, 2, 3 end)()
assert(a == 1 and b == 2 and c == 3)
local single = ((function() return 1, 2 end)())
assert(single == 1)

local counter = 0
local function make()
  local n = 0
  return function() n = n + 1; counter = counter + 1; return n end
end
local f1, f2 = make(), make()
f1(); f1(); f2()
assert(f1() == 3 and counter == 4)

local i = 0
while true do
  i = i + 1
  if i >= 5 then break end
end
assert(i == 5)

local j = 0
repeat local k = j; j = j + 1 until k >= 3
assert(j == 4)

for n = 10, 1, -3 do j = j + n end
assert(j == 4 + 10 + 7 + 4 + 1)

local obj = {value = 5}
function obj:get() return self.value end
function obj.static(x) return x * 2 end
assert(obj:get() == 5 and obj.static(4) == 8)

local mt = {__index = function(_, key) return key .. "!" end, __add = function(x, y) return 42 end}
local proxy = setmetatable({}, mt)
assert(proxy.hi == "hi!" and proxy + 1 == 42)

assert(("abc"):upper() == "ABC")
assert(#"hello" == 5)
assert(not nil == true and not 1 == false)
assert(2 ^ 3 ^ 2 == 512 and -2 ^ 2 == -4)
assert(1 .. 2 == "12")
assert("a" < "b" and 1 <= 1 and 2 > 1 and 2 >= 2 and 1 ~= 2)
assert((nil or false) == false and (1 and 2) == 2)
assert(10 % 3 == 1 and -1 % 3 == 2)

local long = [[
line one
line two]]
assert(long == "line one\nline two")
local level = [==[a]]b]==]
assert(level == "a]]b")
--[[ a long
comment ]] assert(true)
--[==[ another ]==]

local ok, err = pcall(error, {code = 7})
assert(not ok and err.code == 7)
local ok2, err2 = pcall(function() local x = nil; return x.field end)
assert(not ok2 and type(err2) == "string")

-- 'continue', 'type' and 'export' are still plain names where no statement starts.
local continue = 1
local type_ = type
local export = {type = "x"}
assert(continue == 1 and type_(1) == "number" and export.type == "x")
local typeof = 3
assert(typeof == 3)

local function pick(c) return if c then "yes" else "no" end
assert(pick(true) == "yes" and pick(false) == "no" and pick(nil) == "no")

-- false and nil results survive.
local a = if true then false else true
assert(a == false)
local b = if true then nil else 1
assert(b == nil)

-- elseif chains.
local function grade(n)
  return if n >= 90 then "A" elseif n >= 80 then "B" elseif n >= 70 then nil else "F"
end
assert(grade(95) == "A" and grade(85) == "B" and grade(75) == nil and grade(10) == "F")

-- only the chosen branch is evaluated, in order.
local log = {}
local function note(x) table.insert(log, x); return x end
local r = if note(false) then note("t") elseif note(true) then note("e1") else note("e2")
assert(r == "e1" and #log == 3 and log[1] == false and log[2] == true and log[3] == "e1")

-- a call in a branch gives one value.
local function two() return 1, 2 end
local x, y = if true then two() else 0
assert(x == 1 and y == nil)
local packed = {if false then 0 else two()}
assert(#packed == 1)

-- as an operand, an argument and a table field.
local n = 1 + (if true then 2 else 3) * 2
assert(n == 5)
local v = (if false then 1 else 2) + 10
assert(v == 12)
local t = {k = if n > 2 then "big" else "small"}
assert(t.k == "big")
assert(select("#", if true then nil else 1) == 1)

-- nested if-expressions and varargs.
local function f(...)
  return if select("#", ...) > 0 then (if ... then "truthy" else "falsy") else "empty"
end
assert(f() == "empty" and f(1) == "truthy" and f(false) == "falsy")
